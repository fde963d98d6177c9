// The page around the game: the messages over the canvas, the files offered when the game
// ends, and the whole screen on a double-click. The game's module (quorvel.js) reads the
// Module object set up here. window.quorvelPage tells a test how the game stands.
"use strict";

const quorvelPage = {
  state: "starting", // then "running", "ended" or "failed"
  message: "",
  summary: "", // the timed demo's summary line
  files: {}, // name -> text of each file offered
  fileFailures: [], // why a file the game wrote could not be offered
};

(function () {
  const canvas = document.getElementById("canvas");
  const box = document.getElementById("message");
  const text = document.getElementById("message-text");
  const files = document.getElementById("message-files");
  const again = document.getElementById("again");
  const pick = document.getElementById("pick-label");

  function show(message, canStartAgain) {
    text.textContent = message;
    again.hidden = !canStartAgain;
    pick.hidden = !canStartAgain;
    box.hidden = false;
  }

  again.addEventListener("click", function () {
    window.location.reload();
  });

  // A demo file of the person's own (a session recorded by the game anywhere) is kept in the
  // tab's storage and played by the page loaded again with ?demofile=NAME; NAME only labels
  // the run. Dropping a file on the page does the same.
  const mostDemoBytes = 4 * 1024 * 1024;
  function playDemoFile(file) {
    if (file.size > mostDemoBytes) {
      show("The demo file \"" + file.name + "\" is too large to play here.", true);
      return;
    }
    file.text().then(function (contents) {
      try {
        window.sessionStorage.setItem("quorvel-demo", contents);
      } catch (error) {
        show("The demo file \"" + file.name + "\" cannot be kept for the page: " + error, true);
        return;
      }
      const query = new URLSearchParams(window.location.search);
      query.delete("timedemo");
      query.set("demofile", file.name.slice(0, 64));
      window.location.search = query.toString();
    });
  }
  document.getElementById("pick").addEventListener("change", function (event) {
    if (event.target.files.length > 0) {
      playDemoFile(event.target.files[0]);
    }
  });
  document.addEventListener("dragover", function (event) {
    event.preventDefault();
  });
  document.addEventListener("drop", function (event) {
    event.preventDefault();
    if (event.dataTransfer.files.length > 0) {
      playDemoFile(event.dataTransfer.files[0]);
    }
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
      const link = document.createElement("a");
      try {
        link.href = URL.createObjectURL(new Blob([contents], { type: "text/plain" }));
      } catch (error) {
        window.Module.quorvelShowFileFailure("cannot offer " + name + ": " + error);
        return;
      }
      quorvelPage.files[name] = contents;
      link.download = name;
      link.textContent = "Download " + name;
      files.appendChild(link);
    },
    // A file the game was to offer that the browser could not keep: said where its link
    // would be, and in the console.
    quorvelShowFileFailure: function (message) {
      console.error(message);
      quorvelPage.fileFailures.push(message);
      const line = document.createElement("span");
      line.textContent = message;
      files.appendChild(line);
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
