// The studio's page: routes the address's hash to a view.
//   #/                       the installation's cars
//   #/car/KEY[/TAB]          a car: overview, textures, model or sounds
import {showCars} from './cars.js';
import {showCar} from './car.js';
import {el, clear} from './dom.js';

const main = document.getElementById('main');
let leaving = () => {};

function route() {
  leaving();
  leaving = () => {};
  const parts = location.hash.replace(/^#\/?/, '').split('/').map(decodeURIComponent);
  const view = {main, onLeave: (fn) => { leaving = fn; }};
  if (parts[0] === 'car' && parts[1]) {
    showCar(view, parts[1], parts[2] || 'overview');
  } else if (parts[0] === '') {
    showCars(view);
  } else {
    clear(main, el('p', {}, 'No such page. '), el('a', {href: '#/'}, 'All cars'));
  }
}

window.addEventListener('hashchange', route);
route();
