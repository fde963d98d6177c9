// The page around the game: the messages over the canvas, the files offered when the game
// ends, the whole screen on a double-click, and the touch stick and quit button. The game's
// module (quorvel.js) reads the Module object set up here. window.quorvelPage tells a test how
// the game stands.
"use strict";

const quorvelPage = {
  state: "starting", // then "running", "ended" or "failed"
  message: "",
  summary: "", // the timed demo's summary line
  plotShown: false, // the timed demo's plot is under its summary
  files: {}, // name -> text of each file offered
  fileFailures: [], // why a file the game wrote could not be offered
  touched: false, // the page has seen a touch
};

(function () {
  const canvas = document.getElementById("canvas");
  const box = document.getElementById("message");
  const text = document.getElementById("message-text");
  const files = document.getElementById("message-files");
  const plot = document.getElementById("message-plot");
  const again = document.getElementById("again");
  const pick = document.getElementById("pick-label");
  const stick = document.getElementById("stick");
  const knob = document.getElementById("stick-knob");
  const quit = document.getElementById("quit");

  // The game reads the touches on the canvas itself (web_events.cpp); the page only shows the
  // quit button once it has seen one, and keeps the long-press menu away from a thumb.
  window.addEventListener("touchstart", function () {
    quorvelPage.touched = true;
    quit.hidden = quorvelPage.state !== "running";
  }, { capture: true, passive: true });
  canvas.addEventListener("contextmenu", function (event) {
    if (quorvelPage.touched) {
      event.preventDefault();
    }
  });

  function show(message, canStartAgain) {
    stick.hidden = true;
    quit.hidden = true;
    text.textContent = message;
    again.hidden = !canStartAgain;
    pick.hidden = !canStartAgain;
    box.hidden = false;
  }

  // The game did not start: it cannot (a picture is missing), or it was asked for a demo it
  // refused, when a normal game is offered instead.
  function fail(message, canStartAgain) {
    console.error(message);
    quorvelPage.state = "failed";
    quorvelPage.message = message;
    show(message, canStartAgain);
  }

  // The timed demo's plot, the game's own SVG, shown under the summary as part of the page (an
  // image from a blob would be refused by the page's policy, which allows images from the site
  // alone). The SVG carries no script and no style sheet, only presentation attributes.
  function showPlot(contents) {
    const parsed = new DOMParser().parseFromString(contents, "image/svg+xml");
    const svg = parsed.documentElement;
    if (svg.nodeName !== "svg" || parsed.getElementsByTagName("parsererror").length > 0) {
      console.error("the plot of the pass times is not an SVG picture");
      return;
    }
    plot.replaceChildren(document.importNode(svg, true));
    plot.hidden = false;
    quorvelPage.plotShown = true;
  }

  // A normal game: no demo asked for by the address, and no demo file kept, so that a file
  // the game refused cannot make the refusal come back.
  const keptDemo = "quorvel-demo";
  again.addEventListener("click", function () {
    try {
      window.sessionStorage.removeItem(keptDemo);
    } catch (error) {
      // No storage in this tab (an embedder's policy): nothing was kept.
    }
    const query = new URLSearchParams(window.location.search);
    query.delete("timedemo");
    query.delete("demofile");
    window.location.search = query.toString();
  });

  // The page refuses a demo file that cannot be a script, naming it and the reason.
  function refuse(file, reason) {
    quorvelPage.message = "The demo file \"" + file.name + "\" " + reason;
    show(quorvelPage.message, true);
  }

  // The script's own text, or null when the bytes are not text: not UTF-8, or holding control
  // characters other than tab and line ends.
  function scriptText(bytes) {
    let text;
    try {
      text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch (error) {
      return null;
    }
    return /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]/.test(text) ? null : text;
  }

  // A demo file of the person's own (a session recorded by the game anywhere) is kept in the
  // tab's storage and played by the page loaded again with ?demofile=NAME; NAME only labels
  // the run. Dropping a file on the page does the same. The game reads the script and names
  // the line of a malformed one.
  const mostDemoBytes = 4 * 1024 * 1024;
  function playDemoFile(file) {
    if (file.size > mostDemoBytes) {
      refuse(file, "is too large to play here: " + file.size + " bytes, over the limit of " +
        mostDemoBytes + " (4 MiB).");
      return;
    }
    if (file.size === 0) {
      refuse(file, "is empty.");
      return;
    }
    file.arrayBuffer().then(function (bytes) {
      const contents = scriptText(bytes);
      if (contents === null) {
        refuse(file, "is not a demo script: it is not text.");
        return;
      }
      try {
        window.sessionStorage.setItem(keptDemo, contents);
      } catch (error) {
        refuse(file, "cannot be kept for the page: " + error.message);
        return;
      }
      const query = new URLSearchParams(window.location.search);
      query.delete("timedemo");
      query.set("demofile", file.name.slice(0, 64));
      window.location.search = query.toString();
    }, function (error) {
      refuse(file, "cannot be read: " + error.message);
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
      fail(message, false);
    },
    quorvelShowRefused: function (message) {
      fail(message, true);
    },
    quorvelOfferFile: function (name, contents) {
      const picture = name.endsWith(".svg");
      const link = document.createElement("a");
      try {
        link.href = URL.createObjectURL(
          new Blob([contents], { type: picture ? "image/svg+xml" : "text/plain" }));
      } catch (error) {
        window.Module.quorvelShowFileFailure("cannot offer " + name + ": " + error);
        return;
      }
      quorvelPage.files[name] = contents;
      link.download = name;
      link.textContent = "Download " + name;
      files.appendChild(link);
      if (picture) {
        showPlot(contents);
      }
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
    // The ring centred where the thumb landed, the knob towards the thumb and inside the ring.
    quorvelShowStick: function (centreX, centreY, thumbX, thumbY, radius) {
      const reach = Math.hypot(thumbX - centreX, thumbY - centreY);
      const shorten = reach > radius ? radius / reach : 1;
      stick.style.width = stick.style.height = 2 * radius + "px";
      stick.style.transform =
        "translate(" + (centreX - radius) + "px, " + (centreY - radius) + "px)";
      knob.style.transform = "translate(" + (thumbX - centreX) * shorten + "px, " +
        (thumbY - centreY) * shorten + "px)";
      stick.hidden = false;
    },
    quorvelHideStick: function () {
      stick.hidden = true;
    },
    quorvelShowEnded: function () {
      quorvelPage.state = "ended";
      const ended = "The game has ended.";
      quorvelPage.message = quorvelPage.summary ? ended + " " + quorvelPage.summary : ended;
      show(quorvelPage.message, true);
    },
  };
  window.quorvelPage = quorvelPage;

  // The arrows scroll nothing, the game running or not, so that a page embedding this one in
  // a frame never moves under the game's keys.
  const arrows = ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"];
  window.addEventListener("keydown", function (event) {
    if (arrows.includes(event.code)) {
      event.preventDefault();
    }
  });

  // The site's service worker keeps every file, so that the game plays without the server. A
  // version it cached whole while an older page was open takes over here, at the next load,
  // before the game's module loads: a page never mixes two versions. Where workers are not
  // allowed (a page not served securely, an embedder's policy) the game loads as it is.
  function loadGame() {
    const module = document.createElement("script");
    module.src = "quorvel.js";
    document.body.appendChild(module);
  }
  let workers = null;
  try {
    workers = navigator.serviceWorker || null;
  } catch (error) {
    workers = null;
  }
  if (!workers) {
    loadGame();
    return;
  }
  workers.getRegistration().then(function (registration) {
    if (registration && registration.waiting && workers.controller) {
      workers.addEventListener("controllerchange", function () {
        window.location.reload();
      });
      registration.waiting.postMessage("take over");
      return;
    }
    loadGame();
    workers.register("service-worker.js").catch(function () {});
  }, loadGame);
})();
