// One car: a header with its tabs, and the tab's view. The overview holds the
// archive's entries, the fedata form and the validation report.
import {getJSON, carURL} from './api.js';
import {el, clear, badge, errorBox, formatBytes} from './dom.js';
import {fedataForm} from './fedata.js';
import {showTextures} from './textures.js';
import {showModels} from './models.js';
import {showSounds} from './sounds.js';
import {showPerformance} from './performance.js';

const tabs = [
  {key: 'overview', label: 'Overview'},
  {key: 'textures', label: 'Textures'},
  {key: 'model', label: 'Model'},
  {key: 'sounds', label: 'Sounds'},
  {key: 'performance', label: 'Performance'},
];

function tabBar(key, current) {
  return el('nav', {className: 'tabs', 'aria-label': 'Car views'}, tabs.map((tab) =>
    el('a', {href: `#/car/${key}/${tab.key}`, id: `tab-${tab.key}`,
      'aria-current': tab.key === current ? 'page' : null}, tab.label)));
}

function entriesTable(entries) {
  return el('table', {id: 'entries', className: 'data'},
    el('caption', {}, `Archive entries (${entries.length})`),
    el('thead', {}, el('tr', {}, ['Name', 'Size', 'Format'].map((h) => el('th', {scope: 'col'}, h)))),
    el('tbody', {}, entries.map((entry) => el('tr', {},
      el('td', {}, entry.name),
      el('td', {className: 'number'}, formatBytes(entry.size)),
      el('td', {}, entry.format)))));
}

function validationReport(validation) {
  const issues = validation.issues || [];
  return el('section', {id: 'validation', 'aria-labelledby': 'validation-title'},
    el('h2', {id: 'validation-title'}, 'Validation ', badge(validation.status, issues.length)),
    issues.length === 0 ? el('p', {}, 'No issues.') :
      el('table', {className: 'data'},
        el('thead', {}, el('tr', {}, ['Severity', 'Entry', 'Message'].map((h) => el('th', {scope: 'col'}, h)))),
        el('tbody', {}, issues.map((issue) => el('tr', {className: `issue-${issue.severity}`},
          el('td', {}, issue.severity), el('td', {}, issue.entry), el('td', {}, issue.message))))));
}

function overview(car) {
  return el('div', {className: 'overview'},
    el('section', {className: 'overview-main', 'aria-labelledby': 'fedata-title'},
      el('h2', {id: 'fedata-title'}, 'Front-end record (fedata)'), fedataForm(car)),
    el('div', {className: 'overview-side'}, validationReport(car.validation),
      el('section', {}, el('h2', {}, 'Archive'), entriesTable(car.entries))));
}

export async function showCar(view, key, tab) {
  const heading = el('h1', {id: 'car-title'}, key);
  const body = el('div', {id: 'car-body'}, el('p', {}, 'Loading…'));
  clear(view.main, el('p', {}, el('a', {href: '#/'}, '← All cars')), heading, tabBar(key, tab), body);
  let car;
  try {
    car = await getJSON(carURL(key));
  } catch (error) {
    clear(body, el('div', {id: 'car-error'}, errorBox(error.message)));
    return;
  }
  heading.textContent = `${car.folder}`;
  heading.append(' ', el('span', {className: 'subtle'}, car.viv));
  document.title = `${car.folder} – trakker studio`;
  const views = {
    overview: () => clear(body, overview(car)),
    textures: () => showTextures(body, key),
    model: () => showModels(body, key, view),
    sounds: () => showSounds(body, key),
    performance: () => showPerformance(body, key),
  };
  (views[tab] || views.overview)();
}
