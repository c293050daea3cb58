// The page's replays, beside the LCD: "Watch my best game", "Copy a link"
// (the game of the best score, else the last game, in the link's
// fragment), a replay file dropped on the page plays, and "Screenshot"
// downloads the picture as the page shows it. The game keeps its replays
// in the storage (web_main.cpp); a replay plays from the address:
// #replay=LINK, or #replay-file for a dropped file, which waits in the
// session's storage for the page to load again. Esc while one plays goes
// back to a game of one's own.
(function () {
  var watch = document.getElementById('watch-best');
  var copy = document.getElementById('copy-link');
  var said = document.getElementById('replay-said');
  var watching = false;

  function stored(name) {
    try {
      return window.localStorage.getItem('falldowns/' + name);
    } catch (e) {
      return null;
    }
  }
  function say(text) { said.textContent = text; }
  function play(hash) {
    if (location.hash === hash) {
      location.reload();
    } else {
      location.hash = hash;  // the page loads again for it
    }
  }
  function refresh() {
    watch.disabled = !stored('best.link');
    copy.disabled = !(stored('best.link') || stored('last.link'));
  }

  watch.addEventListener('click', function () {
    var link = stored('best.link');
    if (link) play('#replay=' + link);
  });
  copy.addEventListener('click', function () {
    var link = stored('best.link') || stored('last.link');
    if (!link) return;
    var url = location.origin + location.pathname + location.search + '#replay=' + link;
    var copied = function () { say('A link to the game is copied (' + url.length + ' characters).'); };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(url).then(copied, function () { say(url); });
    } else {
      say(url);
    }
  });

  function stamp() {
    var now = new Date();
    var two = function (n) { return (n < 10 ? '0' : '') + n; };
    return now.getFullYear() + '-' + two(now.getMonth() + 1) + '-' + two(now.getDate()) + '-' +
           two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds());
  }
  document.getElementById('screenshot').addEventListener('click', function () {
    document.getElementById('screen').toBlob(function (blob) {
      if (!blob) return;
      var a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = 'falldowns-' + stamp() + '.png';
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(a.href); }, 1000);
    }, 'image/png');
  });

  window.addEventListener('dragover', function (event) { event.preventDefault(); });
  window.addEventListener('drop', function (event) {
    event.preventDefault();
    var file = event.dataTransfer && event.dataTransfer.files[0];
    if (!file) return;
    if (file.size > 16 * 1024 * 1024) {
      say(file.name + ' is too large for a replay.');
      return;
    }
    file.text().then(function (text) {
      try {
        window.sessionStorage.setItem('falldowns/dropped.replay', text);
      } catch (e) {
        say('The page cannot keep ' + file.name + ' to play it.');
        return;
      }
      play('#replay-file');
    });
  });
  window.addEventListener('hashchange', function () { location.reload(); });

  var page = window.falldowns;
  page._watching = function (what) {
    watching = true;
    say('Watching ' + what + '. Esc goes back to a game of your own.');
  };
  window.addEventListener('keydown', function (event) {
    if (watching && event.code === 'Escape') {
      history.replaceState(null, '', location.pathname + location.search);
      location.reload();
    }
  }, true);
  var ended = page._ended;
  page._ended = function (code) {
    ended(code);
    refresh();
  };
  document.addEventListener('visibilitychange', refresh);
  refresh();
})();
