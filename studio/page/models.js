// The car's FCE models in 3D: orbit with the mouse, parts listed and toggled,
// the undamaged or damaged shape, the car's textures on the pages that name
// one, and the dummies as small markers.
import * as THREE from './three.module.min.js';
import {OrbitControls} from './OrbitControls.js';
import {getJSON, carURL} from './api.js';
import {el, clear, errorBox} from './dom.js';

const kBackground = 0x1d2329;
const kUntextured = [0xb0b8c0, 0x8fa3b8, 0xc0a890, 0x98b090, 0xb890a8];

function partGeometry(part) {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(part.positions, 3));
  if (part.uvs?.length) geometry.setAttribute('uv', new THREE.Float32BufferAttribute(part.uvs, 2));
  // One group per run of triangles on the same texture page.
  const pages = [];
  const pageOf = part.pages || [];
  for (let t = 0, start = 0; t <= pageOf.length; ++t) {
    if (t === pageOf.length || pageOf[t] !== pageOf[start]) {
      if (t > start) {
        let index = pages.indexOf(pageOf[start]);
        if (index < 0) index = pages.push(pageOf[start]) - 1;
        geometry.addGroup(start * 3, (t - start) * 3, index);
      }
      start = t;
    }
  }
  if (pageOf.length === 0) geometry.addGroup(0, part.positions.length / 3, 0);
  geometry.computeVertexNormals();
  return {geometry, pages: pages.length ? pages : [0]};
}

function boxCorners(box) {
  const corners = [];
  for (const x of [box.min.x, box.max.x]) {
    for (const y of [box.min.y, box.max.y]) {
      for (const z of [box.min.z, box.max.z]) corners.push(new THREE.Vector3(x, y, z));
    }
  }
  return corners;
}

class ModelScene {
  constructor(canvas) {
    this.renderer = new THREE.WebGLRenderer({canvas, antialias: true, preserveDrawingBuffer: true});
    this.renderer.setPixelRatio(window.devicePixelRatio);
    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(kBackground);
    this.scene.add(new THREE.HemisphereLight(0xffffff, 0x404850, 2.2));
    const sun = new THREE.DirectionalLight(0xffffff, 1.6);
    sun.position.set(1, 2, 1.5);
    this.scene.add(sun);
    this.camera = new THREE.PerspectiveCamera(40, 1, 0.01, 1000);
    this.controls = new OrbitControls(this.camera, canvas);
    this.controls.addEventListener('change', () => this.render());
    this.model = new THREE.Group();
    this.scene.add(this.model);
    this.textures = new Map();
    this.resize = new ResizeObserver(() => this.fit());
    this.resize.observe(canvas);
  }

  fit() {
    const canvas = this.renderer.domElement;
    const width = canvas.clientWidth || 640;
    const height = canvas.clientHeight || 400;
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    this.render();
  }

  render() {
    this.renderer.render(this.scene, this.camera);
  }

  texture(url) {
    if (!this.textures.has(url)) {
      const texture = new THREE.TextureLoader().load(url, () => this.render());
      // The model's texture coordinates count from the image's top row.
      texture.flipY = false;
      texture.colorSpace = THREE.SRGBColorSpace;
      this.textures.set(url, texture);
    }
    return this.textures.get(url);
  }

  material(key, mesh, page) {
    const id = mesh.textures?.[String(page)];
    if (id !== undefined) {
      return new THREE.MeshLambertMaterial({map: this.texture(carURL(key, 'texture', `${id}.png`)),
        side: THREE.DoubleSide, alphaTest: 0.5});
    }
    return new THREE.MeshLambertMaterial({color: kUntextured[Math.abs(page) % kUntextured.length],
      side: THREE.DoubleSide});
  }

  show(key, mesh) {
    this.clear();
    const parts = mesh.parts.map((part) => {
      const {geometry, pages} = partGeometry(part);
      const object = new THREE.Mesh(geometry, pages.map((page) => this.material(key, mesh, page)));
      object.name = part.name;
      this.model.add(object);
      return {part, object};
    });
    const bounds = new THREE.Box3().setFromObject(this.model);
    const sphere = bounds.isEmpty() ? new THREE.Sphere(new THREE.Vector3(), 1) : bounds.getBoundingSphere(new THREE.Sphere());
    const radius = Math.max(sphere.radius, 1e-3);
    this.dummies = new THREE.Group();
    const marker = new THREE.SphereGeometry(radius * 0.015, 12, 8);
    const markerMaterial = new THREE.MeshBasicMaterial({color: 0xff3366, depthTest: false});
    for (const dummy of mesh.dummies || []) {
      const point = new THREE.Mesh(marker, markerMaterial);
      point.position.fromArray(dummy.position);
      point.name = dummy.name;
      point.renderOrder = 1;
      this.dummies.add(point);
    }
    this.model.add(this.dummies);
    this.camera.near = radius / 100;
    this.camera.far = radius * 100;
    this.bounds = bounds.isEmpty() ? new THREE.Box3(new THREE.Vector3(-1, -1, -1), new THREE.Vector3(1, 1, 1)) : bounds;
    this.fit();
    this.frame();
    return parts;
  }

  // Places the camera on its usual diagonal just far enough away that every
  // corner of the model's box lies inside the view, whatever the canvas's shape.
  frame() {
    const center = this.bounds.getCenter(new THREE.Vector3());
    const direction = new THREE.Vector3(1.2, 0.7, 1.6).normalize();
    this.camera.position.copy(center).add(direction);
    this.camera.lookAt(center);
    this.camera.updateMatrixWorld();
    const toCamera = this.camera.matrixWorldInverse.clone();
    const tanV = Math.tan(THREE.MathUtils.degToRad(this.camera.fov) / 2);
    const tanH = tanV * this.camera.aspect;
    let distance = 0;
    for (const corner of boxCorners(this.bounds)) {
      // The corner relative to the center, in the camera's axes.
      const p = corner.clone().applyMatrix4(toCamera).sub(center.clone().applyMatrix4(toCamera));
      distance = Math.max(distance, p.z + Math.abs(p.x) / tanH, p.z + Math.abs(p.y) / tanV);
    }
    this.camera.position.copy(center).add(direction.multiplyScalar(distance * 1.08));
    this.controls.target.copy(center);
    this.controls.update();
    this.render();
    // How much of the view the model fills, for the page's tests: the largest
    // corner's distance from the middle, 1 at the view's edge.
    let extent = 0;
    for (const corner of boxCorners(this.bounds)) {
      const ndc = corner.clone().project(this.camera);
      extent = Math.max(extent, Math.abs(ndc.x), Math.abs(ndc.y));
    }
    this.renderer.domElement.dataset.extent = extent.toFixed(3);
  }

  damaged(parts, on) {
    for (const {part, object} of parts) {
      const source = on && part.damaged?.length === part.positions.length ? part.damaged : part.positions;
      object.geometry.setAttribute('position', new THREE.Float32BufferAttribute(source, 3));
      object.geometry.computeVertexNormals();
    }
    this.render();
  }

  clear() {
    for (const object of [...this.model.children]) {
      this.model.remove(object);
      object.traverse((o) => {
        o.geometry?.dispose();
        for (const m of [o.material].flat()) m?.dispose?.();
      });
    }
  }

  dispose() {
    this.resize.disconnect();
    this.clear();
    for (const texture of this.textures.values()) texture.dispose();
    this.controls.dispose();
    this.renderer.dispose();
  }
}

function partList(parts, scene) {
  return el('fieldset', {id: 'parts', className: 'parts'}, el('legend', {}, 'Parts'),
    parts.map(({part, object}, index) => {
      const id = `part-${index}`;
      const box = el('input', {type: 'checkbox', id, checked: true, 'data-part': part.name});
      box.addEventListener('change', () => { object.visible = box.checked; scene.render(); });
      return el('div', {}, box, el('label', {htmlFor: id}, part.name || `(part ${index})`));
    }));
}

function stateSwitch(parts, scene) {
  const option = (value, label, checked) => {
    const input = el('input', {type: 'radio', name: 'shape', id: `shape-${value}`, value, checked});
    input.addEventListener('change', () => scene.damaged(parts, value === 'damaged'));
    return el('div', {}, input, el('label', {htmlFor: `shape-${value}`}, label));
  };
  return el('fieldset', {id: 'shape'}, el('legend', {}, 'Shape'),
    option('undamaged', 'Undamaged', true), option('damaged', 'Damaged', false));
}

function dummySwitch(scene, count) {
  const box = el('input', {type: 'checkbox', id: 'show-dummies', checked: true});
  box.addEventListener('change', () => { scene.dummies.visible = box.checked; scene.render(); });
  return el('div', {}, box, el('label', {htmlFor: 'show-dummies'}, `Dummies (${count}) as markers`));
}

export function showModels(body, key, list, view) {
  const models = list.models.filter((m) => !m.error);
  if (models.length === 0) {
    clear(body, el('h2', {}, 'Model'), list.models.map((m) => errorBox(`${m.entry}: ${m.error}`)),
      el('p', {}, 'This archive has no models.'));
    return;
  }
  const canvas = el('canvas', {id: 'model-canvas', 'aria-label': 'The model; drag to turn, wheel to zoom'});
  const picker = el('select', {id: 'model-select'},
    models.map((m) => el('option', {value: m.id}, `${m.entry} (${m.triangles} triangles)`)));
  const controls = el('div', {id: 'model-controls', className: 'model-controls'});
  const status = el('p', {id: 'model-status', 'aria-live': 'polite'});
  clear(body, el('h2', {}, 'Model'),
    el('p', {}, el('label', {htmlFor: 'model-select'}, 'Model '), picker), status,
    list.models.filter((m) => m.error).map((m) => errorBox(`${m.entry}: ${m.error}`)),
    el('div', {className: 'model-layout'}, el('div', {className: 'model-stage'}, canvas), controls));
  const scene = new ModelScene(canvas);
  view.onLeave(() => scene.dispose());
  const load = async (id) => {
    status.textContent = 'Loading…';
    try {
      const mesh = await getJSON(carURL(key, 'model', `${id}.json`));
      const parts = scene.show(key, mesh);
      clear(controls, stateSwitch(parts, scene), dummySwitch(scene, (mesh.dummies || []).length),
        partList(parts, scene));
      const triangles = mesh.parts.reduce((n, p) => n + p.positions.length / 9, 0);
      status.textContent = `${mesh.entry}: ${mesh.parts.length} parts, ${triangles} triangles`;
      canvas.dataset.drawn = 'true';
    } catch (error) {
      status.textContent = '';
      clear(controls, errorBox(error.message));
    }
  };
  picker.addEventListener('change', () => load(picker.value));
  load(models[0].id);
}
