// The fedata record as one form. Fields that every language shares (numbers,
// flags, choices) have one control and are written to every record; texts
// have one box per language, or one for all when "same in every language" is
// ticked. Edits are staged in the page and written with one Save, one archive
// write; the form then shows what the file holds, as the server read it back.
import {postJSON, carURL} from './api.js';
import {el, clear, errorBox} from './dom.js';

const fieldId = (...parts) => `fedata-${parts.join('-')}`.replace(/[^A-Za-z0-9_-]/g, '_');

// The control of one value: a select of the choices, a checkbox for a flag, a
// text box otherwise. get() gives the value as the record's fields spell it.
function control(field, value, id, label) {
  if (field.kind === 'choice') {
    const choices = field.choices.includes(value) ? field.choices : [...field.choices, value];
    const select = el('select', {id, className: 'fedata-value', 'aria-label': label},
      choices.map((choice) => el('option', {value: choice, selected: choice === value}, choice)));
    return {node: select, input: select, get: () => select.value};
  }
  if (field.kind === 'flag') {
    const box = el('input', {type: 'checkbox', id, className: 'fedata-value', checked: value === 'yes',
      'aria-label': label});
    return {node: box, input: box, get: () => (box.checked ? 'yes' : 'no')};
  }
  const input = el('input', {type: 'text', id, className: 'fedata-value', value, autocomplete: 'off',
    spellcheck: false, 'aria-label': label});
  return {node: input, input, get: () => input.value};
}

// One field's row: its controls, what it would save, and its error place.
function fieldRow(field, languages, onChange) {
  const langs = languages.map((l) => l.lang);
  const values = langs.map((lang) => field.values[lang] ?? '');
  const differs = values.some((v) => v !== values[0]);
  const message = el('div', {className: 'fedata-error', role: 'alert'});
  const row = el('tr', {'data-field': field.name, 'data-kind': field.kind});
  const header = el('th', {scope: 'row'}, field.name, el('span', {className: 'kind'}, field.kind));
  let changes;
  if (field.kind !== 'text') {
    const one = control(field, values[0], fieldId(field.name), field.name);
    // Touching a field whose languages differ writes its value to all of them.
    let touched = false;
    for (const type of ['input', 'change']) {
      one.input.addEventListener(type, () => { touched = true; onChange(); });
    }
    changes = () => (one.get() !== values[0] || (differs && touched) ?
      [{lang: 'all', field: field.name, value: one.get()}] : []);
    row.append(header, el('td', {colSpan: langs.length, className: 'shared'}, one.node,
      differs ? el('span', {className: 'subtle differs'},
        ` differs: ${langs.map((l, i) => `${l} ${values[i]}`).join(', ')}`) : null, message));
  } else {
    const same = el('input', {type: 'checkbox', id: fieldId(field.name, 'same'), className: 'same',
      checked: !differs});
    const boxes = langs.map((lang, i) => control(field, values[i], fieldId(field.name, lang),
      `${field.name} (${lang})`));
    const layout = () => {
      boxes.forEach((box, i) => { box.node.hidden = same.checked && i > 0; });
      cells.forEach((cell, i) => { cell.hidden = same.checked && i > 0; });
      cells[0].colSpan = same.checked ? langs.length : 1;
    };
    const cells = boxes.map((box) => el('td', {}, box.node));
    cells[0].append(el('label', {className: 'same-label'}, same, ' same in every language'), message);
    for (const box of boxes) box.input.addEventListener('input', onChange);
    same.addEventListener('change', () => {
      if (same.checked) boxes.forEach((box) => { box.input.value = boxes[0].input.value; });
      layout();
      onChange();
    });
    changes = () => {
      if (same.checked) {
        const value = boxes[0].get();
        return values.some((v) => v !== value) ? [{lang: 'all', field: field.name, value}] : [];
      }
      return boxes.flatMap((box, i) => (box.get() !== values[i] ?
        [{lang: langs[i], field: field.name, value: box.get()}] : []));
    };
    row.append(header, ...cells);
    layout();
  }
  return {row, field: field.name, changes, message};
}

export function fedataForm(car) {
  const holder = el('div', {id: 'fedata-form'});
  render(holder, car.key, car.fedata);
  return holder;
}

function render(holder, key, fedata, notice) {
  if (fedata.error) return clear(holder, errorBox(`The record cannot be read: ${fedata.error}`));
  const languages = fedata.languages;
  if (languages.length === 0) return clear(holder, el('p', {id: 'fedata'}, 'This archive has no fedata record.'));
  const status = el('output', {id: 'fedata-status', 'aria-live': 'polite'}, notice || '');
  const save = el('button', {type: 'submit', id: 'fedata-save', disabled: true}, 'Save');
  const discard = el('button', {type: 'button', id: 'fedata-discard', disabled: true}, 'Discard');
  let rows = [];
  const staged = () => rows.flatMap((r) => r.changes());
  const onChange = () => {
    const count = staged().length;
    save.disabled = discard.disabled = count === 0;
    for (const r of rows) r.row.classList.toggle('changed', r.changes().length > 0);
    status.className = '';
    status.textContent = count ? `${count} change${count === 1 ? '' : 's'} not saved` : '';
  };
  rows = fedata.fields.map((field) => fieldRow(field, languages, onChange));
  const form = el('form', {id: 'fedata', className: 'fedata'},
    el('div', {className: 'form-bar'}, save, discard, status),
    el('table', {className: 'data fedata'},
      el('thead', {}, el('tr', {}, el('th', {scope: 'col'}, 'Field'),
        languages.map((l) => el('th', {scope: 'col', title: l.entry}, l.lang)))),
      el('tbody', {}, rows.map((r) => r.row))));
  discard.addEventListener('click', () => render(holder, key, fedata));
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const changes = staged();
    if (changes.length === 0) return;
    save.disabled = true;
    status.textContent = 'saving…';
    for (const r of rows) r.message.textContent = '';
    try {
      const saved = await postJSON(carURL(key, 'fedata'), {changes});
      render(holder, key, saved.fedata, `Saved ${saved.saved} change${saved.saved === 1 ? '' : 's'}; the form shows the file as it is now.`);
      holder.dispatchEvent(new CustomEvent('saved', {bubbles: true}));
    } catch (error) {
      // The edits stay staged, marked as not saved, beside the error.
      status.className = 'failed';
      status.textContent = `Not saved: ${error.message}`;
      const failed = rows.find((r) => r.field === error.body?.field);
      if (failed) {
        failed.message.textContent = error.message;
        failed.row.scrollIntoView({block: 'center'});
      }
      save.disabled = false;
    }
  });
  clear(holder, form);
}
