// CSS colours for the four 0..1 numbers of the host's calls, made once per colour.
const cache = new Map();

function byte(v) {
  return v <= 0 ? 0 : v >= 1 ? 255 : Math.round(v * 255);
}

export function css(r, g, b, a = 1) {
  const key = ((byte(r) << 24) | (byte(g) << 16) | (byte(b) << 8) | byte(a)) >>> 0;
  let value = cache.get(key);
  if (value === undefined) {
    value = `rgba(${byte(r)},${byte(g)},${byte(b)},${byte(a) / 255})`;
    if (cache.size > 4096) cache.clear();
    cache.set(key, value);
  }
  return value;
}
