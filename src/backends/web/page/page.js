// The page around the game: the messages over the canvas, the files offered when the game
// ends, and the whole screen on a double-click. The game's module (quorvel.js) reads the
// Module object set up here. window.quorvelPage tells a test how the game stands.
"use strict";

const quorvelPage = {
  state: "starting", // then "running", "ended" or "failed"
  message: "",
  summary: "", // the timed demo's summary line
  files: {}, // name -> text of each file offered
};

(function () {
  const canvas = document.getElementById("canvas");
  const box = document.getElementById("message");
  const text = document.getElementById("message-text");
  const files = document.getElementById("message-files");
  const again = document.getElementById("again");

  function show(message, canStartAgain) {
    text.textContent = message;
    again.hidden = !canStartAgain;
    box.hidden = false;
  }

  again.addEventListener("click", function () {
    window.location.reload();
  });

  // The browser's own key (F11) works too; this is a way no game key triggers.
  canvas.addEventListener("dblclick", function () {
    if (!document.fullscreenElement && document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  });

  window.Module = {
    canvas: canvas,
    print: function (line) {
      console.log(line);
      if (line.startsWith("timedemo ")) {
        quorvelPage.summary = line;
      }
    },
    printErr: function (line) {
      console.error(line);
    },
    onRuntimeInitialized: function () {
      if (quorvelPage.state === "starting") {
        quorvelPage.state = "running";
      }
    },
    onAbort: function (what) {
      window.Module.quorvelShowFatal("The game stopped: " + what);
    },
    quorvelShowFatal: function (message) {
      console.error(message);
      quorvelPage.state = "failed";
      quorvelPage.message = message;
      show(message, false);
    },
    quorvelOfferFile: function (name, contents) {
      quorvelPage.files[name] = contents;
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([contents], { type: "text/plain" }));
      link.download = name;
      link.textContent = "Download " + name;
      files.appendChild(link);
    },
    quorvelShowEnded: function () {
      quorvelPage.state = "ended";
      const ended = "The game has ended.";
      quorvelPage.message = quorvelPage.summary ? ended + " " + quorvelPage.summary : ended;
      show(quorvelPage.message, true);
    },
  };
  window.quorvelPage = quorvelPage;
})();
