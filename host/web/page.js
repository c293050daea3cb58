// The page around the game: sizes the canvas, hands keys, focus,
// visibility and sound to the game (falldowns.js, the game built for the
// browser), and keeps the best score when the page goes away.
//
// For other ways in (touch buttons, a gamepad):
//   falldowns.key(name, down)  a key by the headless script's name (Esc E H
//       C S A Q F9 Left Right Up Down Space Enter, other letters by their US
//       position, digits, F1 to F12) goes down (true) or up (false); false
//       for a name it does not know. Keys given before the game has loaded
//       wait for it.
//   falldowns.toPicture(clientX, clientY)  the point of the 320x200 picture
//       at a point of the page, {x, y} (fractions; outside the picture when
//       outside 0..320, 0..200). The canvas's CSS box is the picture at 4:3,
//       each picture pixel 1.2 times as tall as wide: x runs over its width
//       0..320, y over its height 0..200.
//   falldowns.ready  true once the game runs; falldowns.ended, once it has
//       ended; falldowns.frames counts the canvas's presents, and
//       falldowns.firstFrameMs is the time of the first from the page's
//       start (performance.now()).
//   falldowns.onSpeaker  if set, called with each speaker change: its
//       machine time (s) and its divisor (1193180 / Hz; 0 falls silent).
//
// The page's address may say ?lcd=ghost, ?scale=sharp|nearest|fill,
// ?keys=position and ?volume=N (joined by &), as FALLDOWNS_LCD,
// FALLDOWNS_SCALE, FALLDOWNS_KEYS and FALLDOWNS_VOLUME do.
(function () {
  'use strict';

  var canvas = document.getElementById('screen');
  var stage = document.getElementById('stage');
  var params = new URLSearchParams(window.location.search);
  var pending = [];  // keys that came before the game: a function each
  var printed = [];  // what the game wrote on its text screen
  var audio = null;
  var audioResting = false;

  var page = window.falldowns = {
    ready: false,
    ended: false,
    frames: 0,
    firstFrameMs: null,
    key: function (name, down) {
      startAudio();
      if (page.ended) return false;
      if (!page.ready) {
        pending.push(function () { page.key(name, down); });
        return true;
      }
      return Module._web_named_key(text(String(name), 0), down ? 1 : 0) !== 0;
    },
    toPicture: function (clientX, clientY) {
      var box = canvas.getBoundingClientRect();
      return {
        x: (clientX - box.left) / box.width * 320,
        y: (clientY - box.top) / box.height * 200,
      };
    },
    toggleFullscreen: toggleFullscreen,
    // The game's own calls.
    _presented: function () {
      page.frames++;
      if (page.frames === 1) {
        page.firstFrameMs = performance.now();
        var loading = document.getElementById('loading');
        if (loading) loading.remove();
      }
    },
    // The speaker rests (nothing to play until its next change), or sounds
    // again.
    _audioRest: function (resting) {
      audioResting = resting;
      if (speaker) speaker.port.postMessage({rest: resting});
      if (!audio) return;
      if (resting) {
        audio.suspend();
      } else if (audioShouldRun()) {
        audio.resume();
      }
    },
    // The browser would not keep the best score (`why`, the error's name).
    _storageFailed: function (why) {
      storageFailure = storageFailure || why;
    },
    _ended: function (code) {
      page.ended = true;
      if (audio) audio.suspend();
      var message = printed.join('\n').replace(/\s+$/, '');
      message += (message ? '\n\n' : '') +
                 (code === 0 ? 'FALLDOWNS has ended. ' + keptText() : 'The game ended with code ' + code + '.');
      document.getElementById('ended-text').textContent = message;
      document.getElementById('ended').hidden = false;
      document.getElementById('again').focus();
    },
  };

  // What the end screen says of the best score: kept, or why it cannot be.
  var storageFailure = null;
  function keptText() {
    try {
      if (!window.localStorage) storageFailure = storageFailure || 'SecurityError';
    } catch (e) {
      storageFailure = storageFailure || e.name || 'SecurityError';
    }
    if (!storageFailure) return 'The best score is kept in this browser.';
    if (/quota/i.test(storageFailure)) {
      return 'The best score cannot be kept here: this browser\'s storage for the page is full.';
    }
    return 'The best score cannot be kept here: this browser does not let the page store anything ' +
           '(its site data is blocked, or it is a private window).';
  }

  // The canvas: the largest 4:3 box in the stage, its store at the
  // screen's own pixels, so that the picture is scaled once, by the game.
  function fit() {
    var width = stage.clientWidth, height = stage.clientHeight;
    if (width * 3 > height * 4) {
      width = height * 4 / 3;
    } else {
      height = width * 3 / 4;
    }
    width = Math.max(1, Math.floor(width));
    height = Math.max(1, Math.floor(height));
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    var ratio = window.devicePixelRatio || 1;
    var pixelsWide = Math.max(1, Math.round(width * ratio));
    var pixelsHigh = Math.max(1, Math.round(height * ratio));
    if (page.ready) Module._web_resize(pixelsWide, pixelsHigh);
  }
  if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);
  fit();

  function toggleFullscreen() {
    var root = document.documentElement;
    if (document.fullscreenElement || document.webkitFullscreenElement) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else if (root.requestFullscreen) {
      root.requestFullscreen().catch(function () {});
    } else if (root.webkitRequestFullscreen) {
      root.webkitRequestFullscreen();
    }
  }
  document.getElementById('fullscreen').addEventListener('click', function (event) {
    startAudio();
    toggleFullscreen();
    event.currentTarget.blur();
    canvas.focus();
  });
  document.getElementById('again').addEventListener('click', function () {
    window.location.reload();
  });

  // Sound may start only after a gesture of the player's: the first key
  // or tap. ?volume=N (0 to 100) as FALLDOWNS_VOLUME; the game tells it
  // when it reads the address.
  //
  // The context is suspended while the speaker rests (a quarter of a
  // second after its last tone, until its next change) and while the page
  // is hidden: a running context keeps the browser's audio threads busy
  // even when it plays silence. The speaker's next change resumes it, well
  // within the lead its tone is placed with (speaker_worklet.js).
  var volume = null;
  var speaker = null;  // the worklet's node, once it plays
  function audioShouldRun() {
    return !audioResting && !document.hidden && !page.ended;
  }
  function startAudio() {
    if (audio) {
      // A context made in an event that gives no leave to play (a touch's
      // start) waits for one that does (its end).
      if (audio.state === 'suspended' && audioShouldRun()) audio.resume();
      return;
    }
    if (!page.ready || page.ended) return;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || volume === 0) return;
    var context;
    try {
      context = new Context({latencyHint: 'interactive'});
    } catch (e) {
      return;
    }
    audio = context;
    if (!context.audioWorklet) {
      console.warn('falldowns: this browser plays no sound for a page served from here ' +
                   '(its audio worklets need a secure address: https or localhost)');
      return;
    }
    // Blocks of 512 samples, 10.7 ms at 48000 a second.
    var block = 512;
    context.audioWorklet.addModule('speaker_worklet.js').then(function () {
      var node = new AudioWorkletNode(context, 'falldowns-speaker', {
        numberOfInputs: 0, outputChannelCount: [1], processorOptions: {block: block},
      });
      // The blocks asked for, rendered and sent as one.
      node.port.onmessage = function (event) {
        var count = event.data.want * block;
        var at = Module._web_audio_fill(count);
        var samples = new Float32Array(count);
        if (at) samples.set(HEAPF32.subarray(at >> 2, (at >> 2) + count));
        node.port.postMessage({samples: samples}, [samples.buffer]);
      };
      node.connect(context.destination);
      // The speaker is heard from the moment the context first plays:
      // until then the game's sounds go unheard, and none waits to be
      // played late.
      var open = function () {
        if (speaker || context.state !== 'running') return;
        // A change is placed eight blocks on: the six queued, and room for
        // the context to wake when the speaker sounds after a rest.
        if (!Module._web_audio_open(context.sampleRate, 8 * block)) return;
        speaker = node;
        node.port.postMessage({rest: audioResting});
      };
      context.addEventListener('statechange', open);
      open();
    }, function (error) {
      console.warn('falldowns: the sound could not start: ' + error);
    });
    if (audioShouldRun()) context.resume();
  }

  // Text for the game's calls, in its two text slots. Not through
  // Module.ccall: while the game waits, it takes every call for one that
  // waits too and hands back a promise.
  function text(value, slot) {
    var at = Module._web_text(slot);
    Module.stringToUTF8(value, at, 64);
    return at;
  }

  // Keys: the game's own keys and the fullscreen keys are the page's; all
  // others, and any with Ctrl or a system key, are the browser's as well.
  // A key that comes while the game loads waits for it, as a touch or a
  // pad's key does, and reaches it when it runs.
  function key(event, down) {
    if (down) startAudio();
    if (page.ended || event.isComposing) return;
    var code = event.code || '', name = event.key || '';
    var repeat = event.repeat ? 1 : 0, alt = event.altKey ? 1 : 0;
    var shortcut = event.ctrlKey || event.metaKey ? 1 : 0;
    if (!page.ready) {
      pending.push(function () {
        Module._web_key(text(code, 0), text(name, 1), down ? 1 : 0, repeat, alt, shortcut, performance.now());
      });
      return;
    }
    var flags = Module._web_key(text(code, 0), text(name, 1), down ? 1 : 0, repeat, alt, shortcut,
                                event.timeStamp);
    if (flags & 1) event.preventDefault();
    if (flags & 2) toggleFullscreen();
  }
  window.addEventListener('keydown', function (event) { key(event, true); });
  window.addEventListener('keyup', function (event) { key(event, false); });
  // Keys held while the page loses the keyboard are let go.
  window.addEventListener('blur', function () {
    if (page.ready && !page.ended) Module._web_blur();
  });
  ['pointerdown', 'pointerup', 'touchstart', 'touchend'].forEach(function (type) {
    window.addEventListener(type, startAudio, {passive: true});
  });

  // The game stands still while the page is hidden, and the best score so
  // far is kept whenever it is hidden or goes.
  function keepScore() {
    if (page.ready) Module._web_keep_score();
  }
  document.addEventListener('visibilitychange', function () {
    if (!page.ready) return;
    if (document.hidden) keepScore();
    if (page.ended) return;
    Module._web_visible(document.hidden ? 0 : 1);
    if (audio) {
      // A resting speaker's context is suspended already: once is enough
      // (WebKitGTK wakes one suspended twice late).
      if (document.hidden) {
        if (!audioResting) audio.suspend();
      } else if (audioShouldRun()) {
        audio.resume();
      }
    }
  });
  // A page that goes for good ends the game through its shutdown, as a
  // closed window does, so that the round being played counts too; one
  // kept for the way back (persisted) plays on when it comes back.
  window.addEventListener('pagehide', function (event) {
    keepScore();
    if (!page.ready || page.ended || event.persisted) return;
    Module._web_close();
    if (Module.falldownsWake) Module.falldownsWake();
  });

  // The address's settings, each read as the game reads its FALLDOWNS_
  // setting: one it does not take is named on the console, and the
  // default taken. The first of a name counts.
  function readSettings() {
    new Set(params.keys()).forEach(function (name) {
      var taken = Module._web_setting(text(name, 0), text(params.get(name), 1));
      if (name === 'volume') volume = taken;
    });
    if (volume === null) volume = Module._web_setting(text('volume', 0), text('', 1));
  }

  // The page's files kept for play without a network (service_worker.js,
  // which the build names by what it keeps); a page not served over a
  // secure address (a file, another machine by plain http) has none.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('service_worker.js').catch(function (error) {
        console.warn('falldowns: the page cannot be kept for play without a network: ' + error);
      });
    });
  }

  window.Module = {
    canvas: canvas,
    print: function (text) { printed.push(text); },
    printErr: function (text) { console.warn(text); },
    // The game could not be loaded or started (no WebAssembly, a file not
    // found): said where the picture would be.
    onAbort: function (what) {
      var loading = document.getElementById('loading');
      if (loading) {
        loading.textContent = 'FALLDOWNS could not start: ' + String(what).replace(/ Build with.*$/, '');
      }
    },
    onRuntimeInitialized: function () {
      // Runs before the game's main: the host is made there, so the first
      // calls wait for it.
      setTimeout(function () {
        page.ready = true;
        fit();
        readSettings();
        if (document.hidden) Module._web_visible(0);
        pending.splice(0).forEach(function (deliver) { deliver(); });
      }, 0);
    },
  };
})();
