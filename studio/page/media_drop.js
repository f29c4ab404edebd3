// Dropping a file on an image or a sample: the drop target, the style sheet of
// the media views, and the chooser that does the same by keyboard.
import {el} from './dom.js';

// The media views' style sheet, linked once.
export function useMediaStyle() {
  if (document.getElementById('media-style')) return;
  document.head.append(el('link', {id: 'media-style', rel: 'stylesheet', href: '/assets/media.css'}));
}

// Calls onFile with the first file dropped on node; node shows when a drag is over it.
export function dropTarget(node, onFile) {
  node.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    node.classList.add('drop-over');
  });
  node.addEventListener('dragleave', () => node.classList.remove('drop-over'));
  node.addEventListener('drop', (event) => {
    event.preventDefault();
    node.classList.remove('drop-over');
    const file = event.dataTransfer.files[0];
    if (file) onFile(file);
  });
  return node;
}

// A button that opens the file chooser for the same files.
export function chooseButton(label, accept, onFile) {
  const input = el('input', {type: 'file', accept, hidden: true});
  input.addEventListener('change', () => {
    if (input.files[0]) onFile(input.files[0]);
    input.value = '';
  });
  const button = el('button', {type: 'button', className: 'choose'}, label);
  button.addEventListener('click', () => input.click());
  return el('span', {}, button, input);
}
