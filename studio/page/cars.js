// The installation: every car as serials lists it, sortable by each column,
// with the duplicate cells marked as the console marks them and each car's
// validation as a badge. The list is asked again while a validation is pending.
import {getJSON, postBytes} from './api.js';
import {el, clear, badge, errorBox} from './dom.js';

const yesNo = (value) => (value ? 'yes' : 'no');
const columns = [
  {key: 'folder', label: 'Folder'},
  {key: 'car_id', label: 'Car ID', duplicate: 'car_id'},
  {key: 'serial', label: 'Serial', numeric: true, duplicate: 'serial'},
  {key: 'class', label: 'Class'},
  {key: 'police', label: 'Police'},
  {key: 'bonus', label: 'Bonus', text: (car) => yesNo(car.bonus)},
  {key: 'upgradable', label: 'Upgradable', text: (car) => yesNo(car.upgradable)},
  {key: 'price', label: 'Price', numeric: true},
  {key: 'manufacturer', label: 'Maker'},
  {key: 'name', label: 'Name', duplicate: 'name'},
  {key: 'duplicates', label: 'Duplicates', text: (car) => (car.duplicates || []).join(',')},
  {key: 'validation', label: 'Validation', text: (car) => car.validation?.status ?? '',
    sortValue: (car) => ['ok', 'warnings', 'errors', 'broken', 'pending'].indexOf(car.validation?.status)},
];
const kPollMs = 1000;

// Kept across visits so that coming back keeps the order.
const sorting = {key: 'serial', descending: false};

function cellText(column, car) {
  return column.text ? column.text(car) : String(car[column.key] ?? '');
}

function sortValue(column, car) {
  if (column.sortValue) return column.sortValue(car);
  if (column.numeric) return Number(car[column.key]);
  return cellText(column, car).toLowerCase();
}

function sorted(cars) {
  const column = columns.find((c) => c.key === sorting.key) || columns[0];
  const sign = sorting.descending ? -1 : 1;
  return [...cars].sort((a, b) => {
    const x = sortValue(column, a);
    const y = sortValue(column, b);
    if (x < y) return -sign;
    if (x > y) return sign;
    return a.folder < b.folder ? -1 : a.folder > b.folder ? 1 : 0;
  });
}

function headerRow(rerender) {
  return el('tr', {}, columns.map((column) => {
    const active = sorting.key === column.key;
    const order = active ? (sorting.descending ? 'descending' : 'ascending') : 'none';
    const button = el('button', {type: 'button', className: 'sort', 'data-column': column.key},
      column.label, el('span', {className: 'arrow', 'aria-hidden': 'true'},
        active ? (sorting.descending ? ' ▼' : ' ▲') : ''));
    button.addEventListener('click', () => {
      sorting.descending = active ? !sorting.descending : false;
      sorting.key = column.key;
      rerender();
    });
    return el('th', {scope: 'col', 'aria-sort': order}, button);
  }));
}

function carRow(car) {
  const duplicates = car.duplicates || [];
  return el('tr', {'data-key': car.key, className: duplicates.length ? 'has-duplicates' : ''},
    columns.map((column) => {
      const marked = column.duplicate && duplicates.includes(column.duplicate);
      const props = {'data-column': column.key, className: marked ? 'duplicate' : ''};
      if (marked) props.title = `duplicate ${column.duplicate}`;
      if (column.numeric) props.className += ' number';
      let content = cellText(column, car);
      if (column.key === 'folder') {
        content = el('a', {href: `#/car/${car.key}`}, content);
        // A car of the previous game is listed as such, as serials marks it.
        if (car.previous_game) content = [content, el('span', {className: 'kind'}, 'previous game')];
        // A car whose record cannot be read is listed with why; its page shows the rest.
        if (car.error) content = [content, el('span', {className: 'kind car-error'}, car.error)];
      }
      if (column.key === 'validation') {
        content = badge(car.validation?.status ?? 'unknown', car.validation?.issues);
      }
      return el('td', props, content);
    }));
}

const kMaxUpload = 64 * 1024 * 1024;

// A car.viv dropped here (or chosen) is checked by the server with the car
// profile and copied into the next free carNN folder; when its serial or car
// ID is taken, the server's offer of free ones is shown to apply or change.
function addCarZone(added) {
  const input = el('input', {type: 'file', id: 'add-car-file', accept: '.viv'});
  const status = el('div', {id: 'add-car-status', 'aria-live': 'polite'});
  const zone = el('section', {id: 'add-car', className: 'drop-zone', 'aria-labelledby': 'add-car-title'},
    el('h2', {id: 'add-car-title'}, 'Add a car'),
    el('p', {}, 'Drop a car.viv here, or ', el('label', {htmlFor: 'add-car-file', className: 'link'}, 'choose one'),
      '. It is checked with the car profile before anything is copied.'), input, status);
  const send = async (bytes, name, identity = {}) => {
    const query = new URLSearchParams(identity).toString();
    clear(status, el('p', {}, `checking ${name}…`));
    try {
      const answer = await postBytes(`/api/cars/add${query ? `?${query}` : ''}`, bytes);
      clear(status, el('p', {className: 'saved'}, `Added ${name} as ${answer.folder} (serial ${answer.serial}, car ID ${answer.car_id}). `,
        el('a', {href: `#/car/${answer.key}`}, 'Open it')));
      added();
    } catch (error) {
      if (error.status === 409 && error.body?.offer) {
        const serial = el('input', {type: 'text', id: 'add-car-serial', value: String(error.body.offer.serial), size: 6});
        const carId = el('input', {type: 'text', id: 'add-car-id', value: error.body.offer.car_id, size: 5});
        const apply = el('button', {type: 'button', id: 'add-car-apply'}, 'Add with these');
        apply.addEventListener('click', () => send(bytes, name, {serial: serial.value, car_id: carId.value}));
        clear(status, errorBox(error.message), el('p', {},
          el('label', {htmlFor: 'add-car-serial'}, 'Serial '), serial, ' ',
          el('label', {htmlFor: 'add-car-id'}, 'car ID '), carId, ' ', apply));
        return;
      }
      clear(status, errorBox(`Not added: ${error.message}`));
    }
  };
  const take = async (file) => {
    if (!file) return;
    if (file.size > kMaxUpload) {
      clear(status, errorBox(`${file.name} has ${file.size.toLocaleString('en')} bytes; at most 64 MiB can be added`));
      return;
    }
    send(await file.arrayBuffer(), file.name);
  };
  input.addEventListener('change', () => take(input.files[0]));
  zone.addEventListener('dragover', (event) => { event.preventDefault(); zone.classList.add('dragging'); });
  zone.addEventListener('dragleave', () => zone.classList.remove('dragging'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('dragging');
    take(event.dataTransfer.files[0]);
  });
  return zone;
}

export function showCars(view) {
  let cars = [];
  let timer = 0;
  let left = false;
  view.onLeave(() => { left = true; clearTimeout(timer); });
  document.title = 'trakker studio';
  const table = el('table', {id: 'cars', className: 'data'},
    el('caption', {}, 'Cars of the installation'), el('thead'), el('tbody'));
  const summary = el('p', {id: 'cars-summary'});
  clear(view.main, el('h1', {}, 'Cars'), summary, addCarZone(() => load()), table);

  const render = () => {
    clear(table.tHead, headerRow(render));
    clear(table.tBodies[0], sorted(cars).map(carRow));
    const duplicated = cars.filter((car) => car.duplicates?.length).length;
    summary.textContent = `${cars.length} cars` +
      (duplicated ? `, ${duplicated} with duplicates (marked)` : ', no duplicates');
  };

  const load = async () => {
    try {
      const answer = await getJSON('/api/cars');
      if (left) return;
      document.getElementById('root').textContent = answer.root;
      cars = answer.cars;
      render();
      if (cars.some((car) => car.validation?.status === 'pending')) timer = setTimeout(load, kPollMs);
    } catch (error) {
      if (!left) clear(view.main, el('h1', {}, 'Cars'), errorBox(error.message));
    }
  };
  load();
}
