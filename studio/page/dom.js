// Building elements without HTML strings: el('td', {className: 'x'}, 'text', child).
// Properties go on the element; "data-*", "aria-*" and "for" are attributes.
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(props)) {
    if (value === undefined || value === null || value === false) continue;
    if (name.startsWith('data-') || name.startsWith('aria-') || name === 'for' || name === 'role') {
      node.setAttribute(name, value);
    } else {
      node[name] = value;
    }
  }
  append(node, children);
  return node;
}

function append(node, children) {
  for (const child of children) {
    if (child === undefined || child === null || child === false) continue;
    if (Array.isArray(child)) append(node, child);
    else node.append(child instanceof Node ? child : String(child));
  }
}

export function clear(node, ...children) {
  node.replaceChildren();
  append(node, children);
  return node;
}

export function badge(status, count) {
  const text = count ? `${status} (${count})` : status;
  return el('span', {className: `badge badge-${status}`, title: `validation: ${text}`}, text);
}

export function errorBox(message) {
  return el('p', {className: 'error', role: 'alert'}, message);
}

export function formatBytes(size) {
  return size.toLocaleString('en');
}

// The one way a view loads what it shows: "Loading…" in body, then load's
// answer, or its error in body and nothing.
export async function loadInto(body, what, load) {
  clear(body, el('p', {className: 'loading'}, `Loading ${what}…`));
  try {
    return await load();
  } catch (error) {
    clear(body, errorBox(error.message));
    return undefined;
  }
}
