// The car's images as a grid of thumbnails, and one of them large: zoomed in
// whole steps over a checkerboard that shows its transparency, with its size
// and pixel format. A PNG or TGA dropped on a thumbnail is shown as the entry
// would hold it, and stored by Save; every image downloads as PNG, and a
// toggle shows the images without their alpha.
import {getJSON, postFile, carURL} from './api.js';
import {el, clear, errorBox} from './dom.js';
import {useMediaStyle, dropTarget, chooseButton} from './media_drop.js';

const zooms = [0.25, 0.5, 1, 2, 4, 8, 16];
const imageFiles = '.png,.tga,image/png,image/x-tga';

function describe(texture) {
  return `${texture.width}×${texture.height}, ${texture.format}`;
}

// The address of an image without its alpha: its pixels drawn opaque.
async function opaqueURL(url) {
  const image = new Image();
  image.src = url;
  await image.decode();
  const canvas = el('canvas', {width: image.naturalWidth, height: image.naturalHeight});
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height);
  for (let at = 3; at < pixels.data.length; at += 4) pixels.data[at] = 255;
  context.putImageData(pixels, 0, 0);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
  return URL.createObjectURL(blob);
}

// Shows img with the image at url, opaque when the view asks for it.
async function showImage(img, url, opaque) {
  img.dataset.src = url;
  img.src = opaque ? await opaqueURL(url) : url;
}

function largeView(view) {
  const image = el('img', {id: 'texture-large', alt: ''});
  const info = el('p', {id: 'texture-info'});
  const download = el('a', {id: 'texture-download', className: 'download'}, 'Download PNG');
  const zoomText = el('span', {id: 'texture-zoom', 'aria-live': 'polite'});
  const zoomOut = el('button', {type: 'button', id: 'zoom-out', 'aria-label': 'Zoom out'}, '−');
  const zoomIn = el('button', {type: 'button', id: 'zoom-in', 'aria-label': 'Zoom in'}, '+');
  const actual = el('button', {type: 'button', id: 'zoom-actual'}, '1:1');
  const panel = el('section', {id: 'texture-view', className: 'texture-view', hidden: true,
    'aria-labelledby': 'texture-title'},
    el('h2', {id: 'texture-title'}, 'Texture'), info,
    el('div', {className: 'toolbar'}, zoomOut, zoomText, zoomIn, actual, download),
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
  const show = (texture, url, size = texture) => {
    current = size;
    const fit = Math.min(512 / size.width, 512 / size.height);
    zoom = Math.max(0, zooms.findLastIndex((z) => z <= fit));
    showImage(image, url, view.opaque);
    image.alt = `${texture.name} from ${texture.entry}`;
    info.textContent = `${texture.name} (${texture.entry}): ${describe(texture)}`;
    download.href = url;
    download.download = `${texture.name || texture.entry}.png`;
    panel.hidden = false;
    apply();
    panel.scrollIntoView({block: 'nearest'});
  };
  return {panel, show, image};
}

// The dropped file of one image, shown as the entry would hold it until it is
// saved or discarded.
function stagedUpload(key, texture, figure, thumb, large, view) {
  const note = el('p', {className: 'upload-note', 'aria-live': 'polite'});
  const opaque = el('input', {type: 'checkbox', className: 'make-opaque'});
  const save = el('button', {type: 'button', className: 'save-upload'}, 'Save');
  const discard = el('button', {type: 'button', className: 'discard-upload'}, 'Discard');
  const controls = el('div', {className: 'upload-controls', hidden: true},
    el('label', {}, opaque, ' Make opaque'), save, discard);
  let file = null;
  const stored = carURL(key, 'texture', `${texture.id}.png`);
  const action = (what) => carURL(key, 'texture', texture.id, what) + (opaque.checked ? '?opaque=1' : '');
  const reset = (message, failed = false) => {
    file = null;
    controls.hidden = true;
    figure.classList.remove('pending');
    note.textContent = message;
    note.classList.toggle('failed', failed);
  };
  const preview = async () => {
    note.textContent = `Converting ${file.name}…`;
    note.classList.remove('failed');
    try {
      const answer = await postFile(action('preview'), file);
      const url = URL.createObjectURL(await answer.blob());
      await showImage(thumb, url, view.opaque);
      figure.classList.add('pending');
      controls.hidden = false;
      note.textContent = `${file.name}: preview, not saved`;
      const sized = await new Promise((resolve) => {
        const probe = new Image();
        probe.onload = () => resolve({width: probe.naturalWidth, height: probe.naturalHeight});
        probe.src = url;
      });
      large.show(texture, url, sized);
    } catch (error) {
      const name = file.name;
      await showImage(thumb, stored, view.opaque);
      reset(`${name}: ${error.message}`, true);
    }
  };
  const take = (dropped) => { file = dropped; preview(); };
  opaque.addEventListener('change', () => { if (file) preview(); });
  discard.addEventListener('click', async () => {
    await showImage(thumb, stored, view.opaque);
    reset('');
  });
  save.addEventListener('click', async () => {
    save.disabled = true;
    try {
      const answer = await (await postFile(action('upload'), file)).json();
      await showImage(thumb, `${stored}?saved=${Date.now()}`, view.opaque);
      reset(`Saved into ${answer.entry}`);
      figure.classList.add('saved');
    } catch (error) {
      note.textContent = `Not saved: ${error.message}`;
      note.classList.add('failed');
    } finally {
      save.disabled = false;
    }
  });
  return {take, controls, note};
}

function thumbnail(key, texture, large, view) {
  const url = carURL(key, 'texture', `${texture.id}.png`);
  const thumb = el('img', {className: 'thumb', src: url, alt: texture.name, decoding: 'async',
    'data-width': texture.width, 'data-height': texture.height, 'data-src': url});
  const button = el('button', {type: 'button', className: 'thumb-button',
    'aria-label': `Show ${texture.name} large`},
    el('span', {className: 'thumb-frame checkerboard'}, thumb));
  const figure = el('figure', {className: 'texture', 'data-id': texture.id});
  const upload = stagedUpload(key, texture, figure, thumb, large, view);
  button.addEventListener('click', () => large.show(texture, thumb.dataset.src));
  dropTarget(figure, upload.take);
  figure.append(button,
    el('figcaption', {}, el('span', {className: 'name'}, texture.name),
      el('span', {className: 'size'}, describe(texture)), el('span', {className: 'entry'}, texture.entry),
      el('span', {className: 'texture-actions'},
        el('a', {href: url, download: `${texture.name || texture.entry}.png`, className: 'download'}, 'PNG'),
        chooseButton('Replace…', imageFiles, upload.take))),
    upload.controls, upload.note);
  return figure;
}

export async function showTextures(body, key) {
  useMediaStyle();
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
  const view = {opaque: false};
  const large = largeView(view);
  const withoutAlpha = el('input', {type: 'checkbox', id: 'without-alpha'});
  withoutAlpha.addEventListener('change', () => {
    view.opaque = withoutAlpha.checked;
    for (const img of body.querySelectorAll('img.thumb, #texture-large')) {
      if (img.dataset.src) showImage(img, img.dataset.src, view.opaque);
    }
  });
  clear(body,
    el('h2', {}, `Textures (${textures.length})`),
    el('p', {className: 'texture-options'}, el('label', {}, withoutAlpha, ' Show without alpha'),
      el('span', {className: 'subtle'}, ' Drop a PNG or TGA on an image to repaint it.')),
    broken.map((t) => errorBox(`${t.entry}: ${t.error}`)),
    textures.length ? el('div', {id: 'textures', className: 'texture-grid'},
      textures.map((t) => thumbnail(key, t, large, view))) : el('p', {}, 'This archive has no images.'),
    large.panel);
}
