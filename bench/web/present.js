// The cost of presenting alone: a frame of the viewport's size put on the canvas over and
// over, as fast as the browser allows, by putImageData or, with ?webgl, as a WebGL texture.
// window.presentResult(frames) resolves to frames per second.
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const width = window.innerWidth;
  const height = window.innerHeight;
  canvas.width = width;
  canvas.height = height;
  const pixels = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < pixels.length; i += 4) {
    pixels[i] = i & 0xff;
    pixels[i + 1] = (i >> 8) & 0xff;
    pixels[i + 2] = (i >> 16) & 0xff;
    pixels[i + 3] = 255;
  }

  function canvasPresenter() {
    const context = canvas.getContext("2d", { alpha: false });
    return function () {
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
    };
  }

  function webglPresenter() {
    const gl = canvas.getContext("webgl", { alpha: false, antialias: false });
    const program = gl.createProgram();
    const shaders = [
      [gl.VERTEX_SHADER, "attribute vec2 p; varying vec2 t; void main() {" +
        " t = vec2(p.x + 1.0, 1.0 - p.y) * 0.5; gl_Position = vec4(p, 0.0, 1.0); }"],
      [gl.FRAGMENT_SHADER, "precision mediump float; uniform sampler2D s; varying vec2 t;" +
        " void main() { gl_FragColor = texture2D(s, t); }"],
    ];
    for (const [kind, source] of shaders) {
      const shader = gl.createShader(kind);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      gl.attachShader(program, shader);
    }
    gl.linkProgram(program);
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.viewport(0, 0, width, height);
    const bytes = new Uint8Array(pixels.buffer);
    return function () {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      gl.finish();
    };
  }

  const webgl = new URLSearchParams(window.location.search).has("webgl");
  const present = webgl ? webglPresenter() : canvasPresenter();

  // A message to ourselves: the next frame runs as soon as the browser has had its turn.
  window.presentResult = function (frames) {
    return new Promise(function (resolve) {
      const channel = new MessageChannel();
      let done = 0;
      const start = performance.now();
      channel.port1.onmessage = function () {
        present();
        done += 1;
        if (done < frames) {
          channel.port2.postMessage(0);
        } else {
          resolve((frames * 1000) / (performance.now() - start));
        }
      };
      channel.port2.postMessage(0);
    });
  };
})();
