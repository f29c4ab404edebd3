// The car's performance data (carp.txt): the fields as a form grouped as a
// modder thinks of them, each saved on its own through the server, which
// answers with the value as stored or with the error, shown beside the field;
// and the curves drawn in SVG: torque and the power derived from it against
// rpm with the redline marked, and the speed in each gear against rpm.
import {postJSON, carURL} from './api.js';
import {el, clear} from './dom.js';

const SVG = 'http://www.w3.org/2000/svg';

// Group of each field by its name; the first group whose test holds.
const groups = [
  ['AI', (n) => n.startsWith('ai_') || n.includes('turn_cutoff') || n.includes('turn_speed_modifier') || n === 'subdivide_path'],
  ['Gearbox', (n) => /gear|blip|velocity_to_rpm/.test(n)],
  ['Engine', (n) => /engine_(minimum|redline)|torque|gas_|mass|serial|classification/.test(n)],
  ['Brakes', (n) => /brake/.test(n)],
  ['Aerodynamics', (n) => /aero|downforce|velocity_of_car|top_speed|spoiler/.test(n)],
  ['Damage and tuning', (n) => /damage|tuning|camera|factor$/.test(n) && !/turn_factor|slide|tire|g_transfer|gas_off|pitch|bumpiness/.test(n)],
  ['Steering and grip', () => true],
];

// The order the groups are shown in.
const groupOrder = ['Engine', 'Gearbox', 'Brakes', 'Steering and grip', 'Aerodynamics',
  'Damage and tuning', 'AI'];

function groupOf(name) {
  return groups.find(([, test]) => test(name))[0];
}

function numbers(field) {
  return field ? field.value.split(',').map((v) => Number(v.trim())) : [];
}

function svg(tag, attributes = {}, ...children) {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  for (const child of children) node.append(child);
  return node;
}

// A line chart of series [{label, points: [[x, y]], axis: 'left'|'right'}].
function chart(id, title, xLabel, series, marks = []) {
  const width = 520, height = 260, left = 50, right = 50, top = 40, bottom = 36;
  const xs = series.flatMap((s) => s.points.map((p) => p[0])).concat(marks.map((m) => m.x));
  const xMax = Math.max(1, ...xs);
  const yMax = (axis) => Math.max(1, ...series.filter((s) => (s.axis || 'left') === axis)
    .flatMap((s) => s.points.map((p) => p[1])));
  const scale = {left: yMax('left'), right: yMax('right')};
  const x = (v) => left + (v / xMax) * (width - left - right);
  const y = (v, axis) => height - bottom - (v / scale[axis]) * (height - top - bottom);
  const colours = ['#c0392b', '#2471a3', '#229954', '#b9770e', '#7d3c98', '#17a589', '#566573', '#a04000'];
  const root = svg('svg', {id, width, height, viewBox: `0 0 ${width} ${height}`, role: 'img',
    'aria-label': title, class: 'performance-chart'},
    svg('title', {}, title),
    svg('line', {x1: left, y1: height - bottom, x2: width - right, y2: height - bottom, stroke: '#888'}),
    svg('line', {x1: left, y1: top, x2: left, y2: height - bottom, stroke: '#888'}),
    svg('text', {x: width / 2, y: height - 6, 'text-anchor': 'middle', 'font-size': 12}, xLabel),
    svg('text', {x: x(xMax), y: height - bottom + 14, 'text-anchor': 'end', 'font-size': 11}, String(Math.round(xMax))));
  series.forEach((s, i) => {
    if (s.points.length === 0) return;
    const axis = s.axis || 'left';
    const d = s.points.map((p, j) => `${j ? 'L' : 'M'}${x(p[0]).toFixed(1)},${y(p[1], axis).toFixed(1)}`).join(' ');
    root.append(svg('path', {d, fill: 'none', stroke: colours[i % colours.length], 'stroke-width': 2,
      class: 'series', 'data-series': s.label}));
    // The legend along the top, one entry per series.
    root.append(svg('text', {x: left + 8 + (i % 4) * 110, y: top - 8 + Math.floor(i / 4) * 12,
      'font-size': 11, fill: colours[i % colours.length]}, s.label));
  });
  for (const mark of marks) {
    root.append(svg('line', {x1: x(mark.x), y1: top, x2: x(mark.x), y2: height - bottom,
      stroke: '#e74c3c', 'stroke-dasharray': '4 3', class: 'mark'}),
    svg('text', {x: x(mark.x) + 3, y: height - bottom - 6, 'font-size': 11, fill: '#e74c3c'}, mark.label));
  }
  root.append(svg('text', {x: left - 4, y: top + 4, 'text-anchor': 'end', 'font-size': 11},
    String(Math.round(scale.left))));
  if (series.some((s) => s.axis === 'right')) {
    root.append(svg('text', {x: width - right + 4, y: top + 4, 'font-size': 11},
      String(Math.round(scale.right))));
  }
  return root;
}

function curves(data) {
  const byName = new Map(data.fields.map((f) => [f.name, f]));
  const step = data.torque_step_rpm;
  const torque = numbers(byName.get('torque_curve'));
  const redline = Number(byName.get('engine_redline_in_rpm')?.value);
  // Power from torque: P [kW] = T [Nm] × rpm × 2π / 60 / 1000; 1 hp = 0.7457 kW.
  const kW = torque.map((t, i) => [i * step, (t * i * step * 2 * Math.PI) / 60000]);
  const torquePlot = chart('torque-chart', 'Torque and power against rpm', 'rpm', [
    {label: 'torque (Nm)', points: torque.map((t, i) => [i * step, t])},
    {label: 'power (kW)', points: kW, axis: 'right'},
    {label: 'power (hp)', points: kW.map(([r, p]) => [r, p / 0.7457]), axis: 'right'},
  ], Number.isFinite(redline) ? [{x: redline, label: `redline ${redline}`}] : []);
  // Speed in each forward gear: v [m/s] = rpm / (velocity to rpm ratio).
  const ratios = numbers(byName.get('velocity_to_rpm_ratio'));
  const top = Number.isFinite(redline) && redline > 0 ? redline : torque.length * step;
  const gears = ratios.map((ratio, i) => ({ratio, gear: i - 1})).filter((g) => g.gear >= 1 && g.ratio > 0);
  const speedPlot = chart('gear-chart', 'Speed in each gear against rpm', 'rpm',
    gears.map((g) => ({label: `gear ${g.gear} (km/h)`,
      points: [0, top / 2, top].map((rpm) => [rpm, (rpm / g.ratio) * 3.6])})),
    Number.isFinite(redline) ? [{x: redline, label: 'redline'}] : []);
  return el('div', {className: 'performance-curves'}, torquePlot, speedPlot);
}

function fieldRow(key, field, redraw) {
  const id = `carp-${field.name}`;
  const input = el('input', {type: 'text', id, name: field.name, value: field.value,
    className: 'carp-value', autocomplete: 'off', spellcheck: false});
  const result = el('output', {className: 'carp-result', for: id, 'aria-live': 'polite'});
  const button = el('button', {type: 'submit', className: 'save'}, 'Save');
  const form = el('form', {className: 'carp-field', 'data-field': field.name},
    el('label', {htmlFor: id, title: field.label},
      `${field.name} (${field.index})`, field.unit ? el('span', {className: 'kind'}, field.unit) : null),
    input, button, result);
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    button.disabled = true;
    result.className = 'carp-result';
    result.textContent = 'saving…';
    try {
      const saved = await postJSON(carURL(key, 'performance'), {field: field.name, value: input.value});
      field.value = saved.value;
      input.value = saved.value;
      result.classList.add('saved');
      result.textContent = 'saved';
      redraw();
    } catch (error) {
      result.classList.add('failed');
      result.textContent = error.message;
    } finally {
      button.disabled = false;
    }
  });
  return form;
}

export function showPerformance(body, key, data) {
  const plots = el('section', {id: 'performance-plots', 'aria-label': 'Curves'});
  const redraw = () => clear(plots, curves(data));
  redraw();
  const sections = groupOrder.map((name) => {
    const fields = data.fields.filter((f) => groupOf(f.name) === name);
    if (fields.length === 0) return null;
    return el('fieldset', {className: 'carp-group', 'data-group': name},
      el('legend', {}, name), fields.map((f) => fieldRow(key, f, redraw)));
  });
  clear(body, el('div', {id: 'performance'},
    el('p', {}, `${data.game} car, ${data.fields.length} fields`), plots, sections));
}
