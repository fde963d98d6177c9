// Node 18 and later have a fetch of their own, which this emscripten's loader (3.1.6) takes
// for a browser's: it asks it for the .wasm file by URL, and fails. Without it the loader reads
// the file from the disk. Under node this script runs inside the module's own function, so the
// declaration hides node's fetch from the module alone; in a browser it names the global one.
var fetch = typeof process === "object" ? undefined : globalThis.fetch;
