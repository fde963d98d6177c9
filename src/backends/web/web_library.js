// The page's side of web_page.h. DOM work is left to the page's own script (page.js) through
// the hooks it puts on Module; the pixels go straight to the canvas.
mergeInto(LibraryManager.library, {
  // The viewport in device pixels and the scale S: the canvas holds the viewport's device
  // pixels divided by S and is shown at exactly S device pixels per canvas pixel.
  // devicePixelRatio, rounded down, chooses S; ?scale=N (1 to 8) overrides it. Where the
  // canvas cannot be laid on whole device pixels at S, S is 1 at device resolution, which
  // fills the viewport exactly. Each change of size, ratio or scale counts one more in
  // `serial`, which the event pump watches.
  $QuorvelFit: {
    serial: 0,
    deviceWidth: 0, // the viewport in device pixels, exact once the observer answered
    deviceHeight: 0,
    exact: false, // deviceWidth and deviceHeight come from the observer
    inexact: false, // the canvas at S > 1 missed whole device pixels: S is 1
    asked: 0, // ?scale=N, or 0
    started: false,
    start: function () {
      QuorvelFit.started = true;
      const value = new URLSearchParams(window.location.search).get("scale");
      if (value !== null) {
        if (/^[1-8]$/.test(value)) {
          QuorvelFit.asked = Number(value);
        } else {
          console.warn("quorvel: ?scale=" + value + " is not a whole number from 1 to 8; " +
                       "the screen's density chooses the scale");
        }
      }
      const changed = function () {
        QuorvelFit.serial += 1;
      };
      window.addEventListener("resize", function () {
        QuorvelFit.exact = false;
        changed();
      });
      QuorvelFit.watchRatio(changed);
      if (typeof ResizeObserver === "function") {
        new ResizeObserver(function (entries) {
          const box = QuorvelFit.deviceBox(entries[0]);
          if (box) {
            QuorvelFit.deviceWidth = box.inlineSize;
            QuorvelFit.deviceHeight = box.blockSize;
            QuorvelFit.exact = true;
            changed();
          }
        }).observe(document.documentElement, { box: "device-pixel-content-box" });
        new ResizeObserver(function (entries) {
          QuorvelFit.checkCanvas(entries[0], changed);
        }).observe(Module.canvas, { box: "device-pixel-content-box" });
      }
      changed();
    },
    // A new ratio (browser zoom, another screen) may change S and the canvas's fit.
    watchRatio: function (changed) {
      const ratio = window.devicePixelRatio;
      window.matchMedia("(resolution: " + ratio + "dppx)").addEventListener(
        "change",
        function () {
          QuorvelFit.inexact = false;
          QuorvelFit.exact = false;
          changed();
          QuorvelFit.watchRatio(changed);
        },
        { once: true }
      );
    },
    // An entry's size in device pixels, when the browser measured one: within a pixel of the
    // CSS size times the ratio. (Chromium's emulated ratios measure CSS pixels there.)
    deviceBox: function (entry) {
      const device = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      const css = entry.contentBoxSize && entry.contentBoxSize[0];
      const ratio = window.devicePixelRatio || 1;
      const near = function (measured, size) {
        return Math.abs(measured - size * ratio) < 1;
      };
      return device && css && near(device.inlineSize, css.inlineSize) &&
        near(device.blockSize, css.blockSize) ? device : null;
    },
    checkCanvas: function (entry, changed) {
      const box = QuorvelFit.deviceBox(entry);
      const canvas = Module.canvas;
      const scale = QuorvelFit.shownScale;
      if (!box || scale <= 1 || QuorvelFit.inexact) {
        return;
      }
      if (box.inlineSize !== canvas.width * scale || box.blockSize !== canvas.height * scale) {
        console.warn("quorvel: the canvas does not fall on whole device pixels at scale " + scale +
                     "; showing it at scale 1");
        QuorvelFit.inexact = true;
        changed();
      }
    },
    shownScale: 1, // the scale of the frame last put on the canvas
    laidRatio: 0, // the ratio when the canvas's CSS size was last set
    scale: function () {
      if (!QuorvelFit.started) {
        QuorvelFit.start();
      }
      if (QuorvelFit.inexact) {
        return 1;
      }
      const chosen = QuorvelFit.asked || Math.floor(window.devicePixelRatio || 1);
      return Math.min(8, Math.max(1, chosen));
    },
    width: function () {
      return QuorvelFit.exact ? QuorvelFit.deviceWidth
                              : Math.round(window.innerWidth * window.devicePixelRatio);
    },
    height: function () {
      return QuorvelFit.exact ? QuorvelFit.deviceHeight
                              : Math.round(window.innerHeight * window.devicePixelRatio);
    },
  },
  quorvel_layout_serial__deps: ["$QuorvelFit"],
  quorvel_layout_serial: function () {
    QuorvelFit.scale();
    return QuorvelFit.serial;
  },
  quorvel_display_scale__deps: ["$QuorvelFit"],
  quorvel_display_scale: function () {
    return QuorvelFit.scale();
  },
  quorvel_viewport_width__deps: ["$QuorvelFit"],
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
    return QuorvelFit.width();
  },
  quorvel_viewport_height__deps: ["$QuorvelFit"],
  quorvel_viewport_height: function () {
    return QuorvelFit.height();
  },
  quorvel_device_pixel_ratio: function () {
    return window.devicePixelRatio || 1;
  },
  // How a frame of the drawing area is shown in the viewport, worked out again only when
  // either changes: `scale` device pixels per game pixel across and down, on a canvas of the
  // viewport's game pixels at that scale, the frame put at (x, y) on it. The frame is the
  // viewport's at the display scale S in normal play. A frame of another size (a timed demo,
  // a demo file) is shown whole at the largest scale up to S at which it fits; where it fits
  // at none, at S and cropped as the native window crops it, from the top left, moved only
  // as far as keeps the ball's view in sight.
  $QuorvelView: {
    // The ball stays at the drawing area's centre; its crosshair is 100 game pixels out at
    // any heading and 3 more across.
    ballReach: 104,
    scale: 0,
    width: 0, // the canvas, in game pixels
    height: 0,
    x: 0, // where the frame's corner falls on the canvas, 0 or less
    y: 0,
    frameWidth: 0,
    frameHeight: 0,
    deviceWidth: 0,
    deviceHeight: 0,
    displayScale: 0,
    // The frame's first row or column shown on a span of `shown` game pixels, `size` > shown.
    cropStart: function (size, shown) {
      const ballEnd = Math.floor(size / 2) + QuorvelView.ballReach;
      const centred = Math.floor((size - shown) / 2);
      return Math.max(0, Math.min(ballEnd - shown, centred, size - shown));
    },
    update: function (frameWidth, frameHeight, displayScale) {
      const deviceWidth = QuorvelFit.width();
      const deviceHeight = QuorvelFit.height();
      const view = QuorvelView;
      if (view.frameWidth === frameWidth && view.frameHeight === frameHeight &&
          view.displayScale === displayScale && view.deviceWidth === deviceWidth &&
          view.deviceHeight === deviceHeight) {
        return false;
      }
      view.frameWidth = frameWidth;
      view.frameHeight = frameHeight;
      view.displayScale = displayScale;
      view.deviceWidth = deviceWidth;
      view.deviceHeight = deviceHeight;
      let scale = displayScale;
      while (scale > 1 && (frameWidth * scale > deviceWidth || frameHeight * scale > deviceHeight)) {
        scale -= 1;
      }
      if (frameWidth * scale > deviceWidth || frameHeight * scale > deviceHeight) {
        scale = displayScale;
      }
      view.scale = scale;
      view.width = Math.max(1, Math.floor(deviceWidth / scale));
      view.height = Math.max(1, Math.floor(deviceHeight / scale));
      view.x = frameWidth > view.width ? -view.cropStart(frameWidth, view.width) : 0;
      view.y = frameHeight > view.height ? -view.cropStart(frameHeight, view.height) : 0;
      return true;
    },
  },
  quorvel_put_frame__deps: ["$QuorvelFit", "$QuorvelView"],
  quorvel_put_frame: function (rgba, width, height, scale) {
    const canvas = Module.canvas;
    const view = QuorvelView;
    // At scale 1 the canvas fills the viewport, whose device pixels it holds one for one; above
    // it covers `scale` device pixels per canvas pixel, in CSS pixels of 1 / ratio. Set only
    // when something changed, so that a frame makes no new strings.
    const ratio = window.devicePixelRatio;
    if (view.update(width, height, scale) || QuorvelFit.laidRatio !== ratio) {
      // A new size clears the canvas to black (it has no alpha), which is what shows around a
      // smaller frame.
      canvas.width = view.width;
      canvas.height = view.height;
      canvas.style.width = view.scale > 1 ? (view.width * view.scale) / ratio + "px" : "100vw";
      canvas.style.height = view.scale > 1 ? (view.height * view.scale) / ratio + "px" : "100vh";
      QuorvelFit.laidRatio = ratio;
      QuorvelFit.shownScale = view.scale;
    }
    if (width === 0 || height === 0) {
      return view.scale;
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
    Module.quorvelContext.putImageData(Module.quorvelImage.image, view.x, view.y);
    return view.scale;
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
  quorvel_show_stick: function (centreX, centreY, thumbX, thumbY, radius) {
    Module.quorvelShowStick(centreX, centreY, thumbX, thumbY, radius);
  },
  quorvel_hide_stick: function () {
    Module.quorvelHideStick();
  },
});
