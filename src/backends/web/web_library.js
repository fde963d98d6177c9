// The page's side of web_page.h. DOM work is left to the page's own script (page.js) through
// the hooks it puts on Module; the pixels go straight to the canvas.
mergeInto(LibraryManager.library, {
  // An axis of the pad as a number; what is missing or not a number reads as 0.
  $quorvelPadAxis: function (axes, index) {
    const value = index < axes.length ? Number(axes[index]) : 0;
    return Number.isNaN(value) ? 0 : value;
  },
  // A button of the pad, 1 when pressed; a missing one is not pressed.
  $quorvelPadButton: function (buttons, index) {
    const button = index < buttons.length ? buttons[index] : null;
    if (typeof button === "number") {
      return button > 0.5 ? 1 : 0;
    }
    return button && (button.pressed === true || Number(button.value) > 0.5) ? 1 : 0;
  },
  quorvel_read_pad__deps: ["$quorvelPadAxis", "$quorvelPadButton"],
  // The standard mapping's left stick, right stick's horizontal axis, d-pad and Back.
  // getGamepads throws where an embedding page's permissions policy forbids pads.
  quorvel_read_pad: function (out) {
    try {
      const pads = navigator.getGamepads ? navigator.getGamepads() : null;
      const count = pads ? pads.length : 0;
      for (let index = 0; index < count; ++index) {
        const pad = pads[index];
        if (!pad || pad.connected === false) {
          continue;
        }
        const axes = Array.isArray(pad.axes) || ArrayBuffer.isView(pad.axes) ? pad.axes : [];
        const buttons = Array.isArray(pad.buttons) ? pad.buttons : [];
        const at = out >> 2;
        HEAPF32[at] = quorvelPadAxis(axes, 0);
        HEAPF32[at + 1] = quorvelPadAxis(axes, 1);
        HEAPF32[at + 2] = quorvelPadAxis(axes, 2);
        HEAPF32[at + 3] = quorvelPadButton(buttons, 12);
        HEAPF32[at + 4] = quorvelPadButton(buttons, 13);
        HEAPF32[at + 5] = quorvelPadButton(buttons, 14);
        HEAPF32[at + 6] = quorvelPadButton(buttons, 15);
        HEAPF32[at + 7] = quorvelPadButton(buttons, 8);
        return 1;
      }
    } catch (error) {
      // No pads for this page, then.
    }
    return 0;
  },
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
    let text = null;
    try {
      text = window.sessionStorage.getItem("quorvel-demo");
    } catch (error) {
      // No storage in this tab (an embedder's policy): no file was kept.
    }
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
  quorvel_show_refused: function (message) {
    Module.quorvelShowRefused(UTF8ToString(message));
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
