// The fedata record as a form: one row per field, one input per language,
// each saved on its own through the server, which answers with the value as
// stored or with the error, shown beside the field.
import {postJSON, carURL} from './api.js';
import {el} from './dom.js';

function inputId(field, lang) {
  return `fedata-${field}-${lang}`.replace(/[^A-Za-z0-9_-]/g, '_');
}

function fieldCell(car, field, lang, inputs) {
  const id = inputId(field.name, lang);
  const input = el('input', {type: 'text', id, name: field.name, value: field.values[lang] ?? '',
    className: 'fedata-value', autocomplete: 'off', spellcheck: false});
  const result = el('output', {className: 'fedata-result', for: id, 'aria-live': 'polite'});
  const button = el('button', {type: 'submit', className: 'save'}, 'Save');
  inputs.set(lang, input);
  const form = el('form', {className: 'fedata-field', 'data-field': field.name, 'data-lang': lang},
    el('label', {htmlFor: id, className: 'visually-hidden'}, `${field.name} (${lang})`),
    input, button, result);
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    button.disabled = true;
    result.className = 'fedata-result';
    result.textContent = 'saving…';
    try {
      const saved = await postJSON(carURL(car.key, 'fedata'),
        {lang, field: field.name, value: input.value});
      for (const [savedLang, value] of Object.entries(saved.values || {})) {
        field.values[savedLang] = value;
        const other = inputs.get(savedLang);
        if (other) other.value = value;
      }
      result.classList.add('saved');
      result.textContent = `saved: ${saved.values?.[lang] ?? input.value}`;
    } catch (error) {
      result.classList.add('failed');
      result.textContent = error.message;
    } finally {
      button.disabled = false;
    }
  });
  return el('td', {}, form);
}

export function fedataForm(car) {
  const languages = car.fedata.languages;
  if (languages.length === 0) return el('p', {id: 'fedata'}, 'This archive has no fedata record.');
  return el('table', {id: 'fedata', className: 'data fedata'},
    el('thead', {}, el('tr', {}, el('th', {scope: 'col'}, 'Field'),
      languages.map((l) => el('th', {scope: 'col', title: l.entry}, l.lang)))),
    el('tbody', {}, car.fedata.fields.map((field) => {
      const inputs = new Map();
      return el('tr', {'data-field': field.name},
        el('th', {scope: 'row', title: field.kind}, field.name, el('span', {className: 'kind'}, field.kind)),
        languages.map((l) => fieldCell(car, field, l.lang, inputs)));
    })));
}
