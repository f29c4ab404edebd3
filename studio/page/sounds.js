// The PCM samples of the car's sound banks, each with a player. A WAV dropped
// on a sample is converted to the bank's format and played here before Save
// stores it.
import {getJSON, postFile, carURL} from './api.js';
import {el, clear, errorBox} from './dom.js';
import {useMediaStyle, dropTarget, chooseButton} from './media_drop.js';

const soundFiles = '.wav,audio/wav,audio/x-wav';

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

// The cell that takes a new recording for one sample.
function newSoundCell(key, sound, reload) {
  const note = el('span', {className: 'upload-note', 'aria-live': 'polite'});
  const player = el('audio', {controls: true, className: 'preview-player', hidden: true,
    'aria-label': `New sound for sample ${sound.index} of ${sound.entry}, not saved`});
  const save = el('button', {type: 'button', className: 'save-upload', hidden: true}, 'Save');
  let file = null;
  const take = async (dropped) => {
    file = dropped;
    save.hidden = true;
    player.hidden = true;
    note.classList.remove('failed');
    note.textContent = `Converting ${file.name}…`;
    try {
      const answer = await postFile(carURL(key, 'sound', sound.id, 'preview'), file);
      player.src = URL.createObjectURL(await answer.blob());
      player.hidden = false;
      save.hidden = false;
      note.textContent = `${file.name} at ${sound.rate} Hz, ${sound.channels} ch, ${sound.bits}-bit: not saved`;
    } catch (error) {
      file = null;
      note.textContent = `${dropped.name}: ${error.message}`;
      note.classList.add('failed');
    }
  };
  save.addEventListener('click', async () => {
    save.disabled = true;
    try {
      const answer = await (await postFile(carURL(key, 'sound', sound.id, 'upload'), file)).json();
      reload(answer.conversion ? `Saved into ${answer.entry}, converted ${answer.conversion}`
        : `Saved into ${answer.entry}`);
    } catch (error) {
      note.textContent = `Not saved: ${error.message}`;
      note.classList.add('failed');
      save.disabled = false;
    }
  });
  const cell = el('td', {className: 'sound-drop'},
    sound.playable ? [el('span', {className: 'subtle'}, 'Drop a WAV here or '),
      chooseButton('choose…', soundFiles, take), player, save, note] : 'not PCM');
  if (sound.playable) dropTarget(cell, take);
  return cell;
}

export async function showSounds(body, key, message = '') {
  useMediaStyle();
  if (!message) clear(body, el('p', {}, 'Loading sounds…'));
  let list;
  try {
    list = await getJSON(carURL(key, 'sounds'));
  } catch (error) {
    clear(body, errorBox(error.message));
    return;
  }
  const reload = (text) => showSounds(body, key, text);
  const sounds = list.sounds.filter((s) => !s.error);
  const headers = ['Bank', 'Sample', 'Rate', 'Channels', 'Bits', 'Length', 'Loop', 'Play', 'New sound'];
  clear(body, el('h2', {}, `Sounds (${sounds.length})`),
    message ? el('p', {id: 'sound-saved', className: 'saved', role: 'status'}, message) : null,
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
          el('td', {}, el('audio', {controls: true, preload: 'none',
            src: `${carURL(key, 'sound', `${s.id}.wav`)}${message ? `?v=${Date.now()}` : ''}`,
            'aria-label': `Sample ${s.index} of ${s.entry}`})),
          newSoundCell(key, s, reload))))));
}
