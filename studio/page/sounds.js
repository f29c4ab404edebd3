// The PCM samples of the car's sound banks, each with a player.
import {getJSON, carURL} from './api.js';
import {el, clear, errorBox} from './dom.js';

function loopText(loop) {
  if (loop === undefined || loop === null || loop === false) return 'no';
  if (loop === true) return 'yes';
  if (typeof loop === 'object') {
    const start = loop.start ?? loop.begin;
    const end = loop.end ?? (loop.length !== undefined ? start + loop.length : undefined);
    return start !== undefined ? `${start}–${end ?? ''}` : JSON.stringify(loop);
  }
  return String(loop);
}

export async function showSounds(body, key) {
  clear(body, el('p', {}, 'Loading sounds…'));
  let list;
  try {
    list = await getJSON(carURL(key, 'sounds'));
  } catch (error) {
    clear(body, errorBox(error.message));
    return;
  }
  const sounds = list.sounds.filter((s) => !s.error);
  const headers = ['Bank', 'Sample', 'Rate', 'Channels', 'Bits', 'Length', 'Loop', 'Play'];
  clear(body, el('h2', {}, `Sounds (${sounds.length})`),
    list.sounds.filter((s) => s.error).map((s) => errorBox(`${s.entry}: ${s.error}`)),
    sounds.length === 0 ? el('p', {}, 'This archive has no playable samples.') :
      el('table', {id: 'sounds', className: 'data'},
        el('thead', {}, el('tr', {}, headers.map((h) => el('th', {scope: 'col'}, h)))),
        el('tbody', {}, sounds.map((s) => el('tr', {'data-id': s.id},
          el('td', {}, s.entry), el('td', {className: 'number'}, s.index),
          el('td', {className: 'number'}, `${s.rate} Hz`), el('td', {className: 'number'}, s.channels),
          el('td', {className: 'number'}, s.bits),
          el('td', {className: 'number'}, `${Number(s.seconds).toFixed(2)} s (${s.frames} frames)`),
          el('td', {}, loopText(s.loop)),
          el('td', {}, el('audio', {controls: true, preload: 'none', src: carURL(key, 'sound', `${s.id}.wav`),
            'aria-label': `Sample ${s.index} of ${s.entry}`})))))));
}
