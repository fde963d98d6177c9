// The page's side of web_page.h. DOM work is left to the page's own script (page.js) through
// the hooks it puts on Module; the pixels go straight to the canvas.
mergeInto(LibraryManager.library, {
  quorvel_viewport_width: function () {
    return window.innerWidth;
  },
  quorvel_viewport_height: function () {
    return window.innerHeight;
  },
  quorvel_put_frame: function (rgba, width, height) {
    const canvas = Module.canvas;
    if (canvas.width !== width) {
      canvas.width = width;
    }
    if (canvas.height !== height) {
      canvas.height = height;
    }
    if (width === 0 || height === 0) {
      return;
    }
    if (!Module.quorvelContext) {
      Module.quorvelContext = canvas.getContext("2d", { alpha: false });
    }
    // An image over the module's own memory, made again only when the frame moves, changes
    // size, or the memory grows (which replaces its buffer).
    const cached = Module.quorvelImage;
    if (!cached || cached.rgba !== rgba || cached.image.width !== width ||
        cached.image.height !== height || cached.buffer !== HEAPU8.buffer) {
      const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
      Module.quorvelImage = {
        rgba: rgba,
        buffer: HEAPU8.buffer,
        image: new ImageData(bytes, width, height),
      };
    }
    Module.quorvelContext.putImageData(Module.quorvelImage.image, 0, 0);
  },
  quorvel_query_value: function (name, out, size) {
    const value = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    if (value === null) {
      return -1;
    }
    if (lengthBytesUTF8(value) + 1 > size) {
      return -2;
    }
    stringToUTF8(value, out, size);
    return lengthBytesUTF8(value);
  },
  quorvel_picked_demo: function (out, size) {
    const text = window.sessionStorage.getItem("quorvel-demo");
    if (text === null) {
      return -1;
    }
    const bytes = lengthBytesUTF8(text);
    if (bytes + 1 <= size) {
      stringToUTF8(text, out, size);
    }
    return bytes;
  },
  quorvel_show_fatal: function (message) {
    Module.quorvelShowFatal(UTF8ToString(message));
  },
  quorvel_offer_file: function (name, text) {
    Module.quorvelOfferFile(UTF8ToString(name), UTF8ToString(text));
  },
  quorvel_show_file_failure: function (message) {
    Module.quorvelShowFileFailure(UTF8ToString(message));
  },
  quorvel_show_ended: function () {
    Module.quorvelShowEnded();
  },
});
