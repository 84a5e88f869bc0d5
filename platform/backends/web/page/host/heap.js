// The Emscripten module's memory as the host sees it. The heap's views are read afresh on
// every call: a growing memory replaces them.
export function module() {
  return globalThis.Module;
}

export function heapBytes(ptr, length) {
  return globalThis.Module.HEAPU8.subarray(ptr, ptr + length);
}

export function heapDoubles(ptr, count) {
  const start = ptr >>> 3;
  return globalThis.Module.HEAPF64.subarray(start, start + count);
}

// A string argument: a JS string, or a pointer to UTF-8 in the heap.
export function text(value) {
  if (typeof value === 'number') return globalThis.Module.UTF8ToString(value);
  return value == null ? '' : String(value);
}

// Copies bytes into memory the C++ owns from then on (it frees it); 0 for no bytes.
export function handIn(bytes) {
  if (!bytes || bytes.length === 0) return 0;
  const M = globalThis.Module;
  const ptr = M._cpr_alloc(bytes.length);
  M.HEAPU8.set(bytes, ptr);
  return ptr;
}

export function handInText(value) {
  return handIn(new TextEncoder().encode(value));
}

// Calls an export unless the module is gone (a page being torn down); exports only queue.
export function tell(name, ...args) {
  const fn = globalThis.Module?.[name];
  if (typeof fn === 'function') fn(...args);
}
