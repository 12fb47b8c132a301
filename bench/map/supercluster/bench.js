// supercluster on the same points, radius, tile size and zoom range as bench_cluster_index.
import Supercluster from 'supercluster';

function points(n) {
  let a = 42;
  const next = () => {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1) >>> 0;
    t = (t ^ (t + Math.imul(t ^ (t >>> 7), t | 61))) >>> 0;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const out = new Array(n);
  for (let i = 0; i < n; i++) {
    const lon = -118 + 32 * next();
    const lat = 14 + 19 * next();
    out[i] = {type: 'Feature', properties: {}, geometry: {type: 'Point', coordinates: [lon, lat]}};
  }
  return out;
}

function viewBbox() {
  const zoom = 8, lat = 23, lon = -102, w = 1280, h = 800;
  const size = 256 * 2 ** zoom;
  const x = (lon + 180) / 360;
  const s = Math.sin(lat * Math.PI / 180);
  const y = 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
  const toLon = (wx) => wx * 360 - 180;
  const toLat = (wy) => Math.atan(Math.sinh(Math.PI * (1 - 2 * wy))) * 180 / Math.PI;
  const x0 = x - w / 2 / size, x1 = x + w / 2 / size, y0 = y - h / 2 / size, y1 = y + h / 2 / size;
  return {bbox: [toLon(x0), toLat(y1), toLon(x1), toLat(y0)], zoom};
}

function median(xs) { xs.sort((a, b) => a - b); return xs[Math.floor(xs.length / 2)]; }

for (const n of [10000, 100000, 1000000]) {
  const pts = points(n);
  const builds = [];
  let index;
  const runs = n >= 1000000 ? 3 : 7;
  for (let r = 0; r < runs; r++) {
    const t0 = process.hrtime.bigint();
    index = new Supercluster({radius: 45, extent: 256, minZoom: 3, maxZoom: 19}).load(pts);
    builds.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  const {bbox, zoom} = viewBbox();
  const queries = [];
  let count = 0;
  for (let r = 0; r < 1000; r++) {
    const t0 = process.hrtime.bigint();
    count = index.getClusters(bbox, zoom).length;
    queries.push(Number(process.hrtime.bigint() - t0) / 1e3);
  }
  console.log(`supercluster n=${n} build_ms=${median(builds).toFixed(1)} ` +
              `query_us=${median(queries).toFixed(1)} clusters=${count}`);
}
