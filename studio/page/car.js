// One car: a header with its tabs, and the tab's view. The tabs are one
// table; each view is shown through the same loading and error helper.
import {getJSON, carURL} from './api.js';
import {el, clear, badge, formatBytes, loadInto} from './dom.js';
import {fedataForm} from './fedata.js';
import {showTextures} from './textures.js';
import {showModels} from './models.js';
import {showSounds} from './sounds.js';
import {showPerformance} from './performance.js';
import {showHistory} from './history.js';

// key: the address's word; label: the tab's text; load: what the view shows,
// asked of the server (the car page itself when absent); view: shows it.
const tabs = [
  {key: 'overview', label: 'Overview', view: (body, car) => clear(body, overview(car))},
  {key: 'textures', label: 'Textures', view: (body, car) => showTextures(body, car.key)},
  {key: 'model', label: 'Model', load: 'models', view: (body, car, list, view) => showModels(body, car.key, list, view)},
  {key: 'sounds', label: 'Sounds', view: (body, car) => showSounds(body, car.key)},
  {key: 'performance', label: 'Performance', load: 'performance', view: (body, car, data) => showPerformance(body, car.key, data)},
  {key: 'history', label: 'History', load: 'history', view: (body, car, data) => showHistory(body, car.key, data)},
];

function tabBar(key, current) {
  return el('nav', {className: 'tabs', 'aria-label': 'Car views'}, tabs.map((tab) =>
    el('a', {href: `#/car/${key}/${tab.key}`, id: `tab-${tab.key}`,
      'aria-current': tab.key === current.key ? 'page' : null}, tab.label)));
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
      el('section', {id: 'archive'}, el('h2', {}, 'Archive'), entriesTable(car.entries))));
}

export async function showCar(view, key, tabKey) {
  const tab = tabs.find((t) => t.key === tabKey) || tabs[0];
  const heading = el('h1', {id: 'car-title'}, key);
  const body = el('div', {id: 'car-body'});
  clear(view.main, el('p', {}, el('a', {href: '#/'}, '← All cars')), heading, tabBar(key, tab), body);
  const car = await loadInto(body, 'the car', () => getJSON(carURL(key)));
  if (!car) return;
  heading.textContent = car.folder;
  if (car.fedata.previous_game) heading.append(' ', el('span', {className: 'badge'}, 'previous game'));
  heading.append(' ', el('span', {className: 'subtle'}, car.viv));
  document.title = `${car.folder} – trakker studio`;
  const data = tab.load ? await loadInto(body, tab.label.toLowerCase(), () => getJSON(carURL(key, tab.load))) : car;
  if (data === undefined) return;
  tab.view(body, car, data, view);
}
