// Requests to the studio's server. The token comes from the meta element the
// server puts in the page; every request carries it, and a change is a POST
// of JSON.
const tokenMeta = document.querySelector('meta[name="trakker-token"]');
const token = tokenMeta ? tokenMeta.content : '';

export class ApiError extends Error {
  constructor(message, status, body) {
    super(message);
    this.status = status;
    this.body = body;
  }
}

async function answer(response) {
  let body;
  try {
    body = await response.json();
  } catch {
    body = {error: `${response.status} ${response.statusText}`};
  }
  if (!response.ok) throw new ApiError(body.error || response.statusText, response.status, body);
  return body;
}

export async function getJSON(path) {
  return answer(await fetch(path, {headers: {'X-Trakker-Token': token}}));
}

export async function postJSON(path, data) {
  return answer(await fetch(path, {
    method: 'POST',
    headers: {'Content-Type': 'application/json', 'X-Trakker-Token': token},
    body: JSON.stringify(data),
  }));
}

// A file's bytes as they are, to the routes that take uploads; the answer
// as a Response, or the server's refusal thrown.
export async function postFile(path, file) {
  const response = await fetch(path, {
    method: 'POST',
    headers: {'Content-Type': 'application/octet-stream', 'X-Trakker-Token': token},
    body: file,
  });
  if (!response.ok) await answer(response);
  return response;
}

// The URL of a car's resource: /api/car/KEY/WHAT.
export function carURL(key, ...parts) {
  return ['/api/car', key, ...parts].map((p, i) => (i ? encodeURIComponent(p) : p)).join('/');
}

// An upload: the file's bytes as the body, answered with JSON.
export async function postBytes(path, bytes) {
  return answer(await postFile(path, bytes));
}
