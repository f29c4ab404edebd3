// The archive's earlier versions, kept by every save of the studio: when each
// was replaced and what that save changed, and a button that puts it back,
// itself kept so that it too can be undone.
import {postJSON, carURL} from './api.js';
import {el, clear, errorBox, formatBytes} from './dom.js';

function when(seconds) {
  return seconds ? new Date(seconds * 1000).toLocaleString('en-GB') : '';
}

export function showHistory(body, key, history, notice) {
  const status = el('p', {id: 'history-status', 'aria-live': 'polite'}, notice || '');
  const versions = history.versions;
  const restore = async (version, button) => {
    button.disabled = true;
    status.textContent = `restoring version ${version.id}…`;
    try {
      const answer = await postJSON(carURL(key, 'history', version.id, 'restore'), {});
      showHistory(body, key, answer, `Restored version ${version.id} (${when(version.time)}); the archive it replaced is kept as version ${answer.versions[0]?.id}.`);
    } catch (error) {
      clear(status, errorBox(error.message));
      button.disabled = false;
    }
  };
  clear(body, el('h2', {}, `History (${versions.length})`),
    el('p', {className: 'subtle'}, 'Each save keeps the archive as it was before; up to 20 versions or 256 MiB per car, oldest dropped first.'),
    status,
    versions.length === 0 ? el('p', {}, 'No save of this car has been kept yet.') :
      el('table', {id: 'history', className: 'data'},
        el('thead', {}, el('tr', {}, ['Version', 'Replaced', 'By the save of', 'Size', ''].map((h) => el('th', {scope: 'col'}, h)))),
        el('tbody', {}, versions.map((version) => {
          const button = el('button', {type: 'button', className: 'restore', 'data-id': version.id}, 'Restore');
          button.addEventListener('click', () => restore(version, button));
          return el('tr', {'data-id': version.id},
            el('td', {}, version.id), el('td', {}, when(version.time)), el('td', {className: 'change'}, version.change),
            el('td', {className: 'number'}, formatBytes(version.size)), el('td', {}, button));
        }))));
}
