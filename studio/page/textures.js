// The car's images as a grid of thumbnails, and one of them large: zoomed in
// whole steps over a checkerboard that shows its transparency, with its size
// and pixel format.
import {getJSON, carURL} from './api.js';
import {el, clear, errorBox} from './dom.js';

const zooms = [0.25, 0.5, 1, 2, 4, 8, 16];

function describe(texture) {
  return `${texture.width}×${texture.height}, ${texture.format}`;
}

function largeView() {
  const image = el('img', {id: 'texture-large', alt: ''});
  const info = el('p', {id: 'texture-info'});
  const zoomText = el('span', {id: 'texture-zoom', 'aria-live': 'polite'});
  const zoomOut = el('button', {type: 'button', id: 'zoom-out', 'aria-label': 'Zoom out'}, '−');
  const zoomIn = el('button', {type: 'button', id: 'zoom-in', 'aria-label': 'Zoom in'}, '+');
  const actual = el('button', {type: 'button', id: 'zoom-actual'}, '1:1');
  const panel = el('section', {id: 'texture-view', className: 'texture-view', hidden: true,
    'aria-labelledby': 'texture-title'},
    el('h2', {id: 'texture-title'}, 'Texture'), info,
    el('div', {className: 'toolbar'}, zoomOut, zoomText, zoomIn, actual),
    el('div', {className: 'texture-stage checkerboard'}, image));
  let zoom = 2;
  let current = null;
  const apply = () => {
    if (!current) return;
    image.style.width = `${current.width * zooms[zoom]}px`;
    image.style.height = `${current.height * zooms[zoom]}px`;
    zoomText.textContent = `${zooms[zoom] * 100}%`;
    zoomOut.disabled = zoom === 0;
    zoomIn.disabled = zoom === zooms.length - 1;
  };
  zoomOut.addEventListener('click', () => { zoom = Math.max(0, zoom - 1); apply(); });
  zoomIn.addEventListener('click', () => { zoom = Math.min(zooms.length - 1, zoom + 1); apply(); });
  actual.addEventListener('click', () => { zoom = zooms.indexOf(1); apply(); });
  const show = (texture, url) => {
    current = texture;
    const fit = Math.min(512 / texture.width, 512 / texture.height);
    zoom = Math.max(0, zooms.findLastIndex((z) => z <= fit));
    image.src = url;
    image.alt = `${texture.name} from ${texture.entry}`;
    info.textContent = `${texture.name} (${texture.entry}): ${describe(texture)}`;
    panel.hidden = false;
    apply();
    panel.scrollIntoView({block: 'nearest'});
  };
  return {panel, show};
}

function thumbnail(key, texture, large) {
  const url = carURL(key, 'texture', `${texture.id}.png`);
  const button = el('button', {type: 'button', className: 'thumb-button',
    'aria-label': `Show ${texture.name} large`},
    el('span', {className: 'thumb-frame checkerboard'},
      el('img', {className: 'thumb', src: url, alt: texture.name, decoding: 'async',
        'data-width': texture.width, 'data-height': texture.height})));
  button.addEventListener('click', () => large.show(texture, url));
  return el('figure', {className: 'texture', 'data-id': texture.id}, button,
    el('figcaption', {}, el('span', {className: 'name'}, texture.name),
      el('span', {className: 'size'}, describe(texture)), el('span', {className: 'entry'}, texture.entry)));
}

export async function showTextures(body, key) {
  clear(body, el('p', {}, 'Loading textures…'));
  let list;
  try {
    list = await getJSON(carURL(key, 'textures'));
  } catch (error) {
    clear(body, errorBox(error.message));
    return;
  }
  const textures = list.textures.filter((t) => !t.error);
  const broken = list.textures.filter((t) => t.error);
  const large = largeView();
  clear(body,
    el('h2', {}, `Textures (${textures.length})`),
    broken.map((t) => errorBox(`${t.entry}: ${t.error}`)),
    textures.length ? el('div', {id: 'textures', className: 'texture-grid'},
      textures.map((t) => thumbnail(key, t, large))) : el('p', {}, 'This archive has no images.'),
    large.panel);
}
