// The game's wait, for emscripten's --js-library: as emscripten_sleep, a
// wait that yields to the browser, but one the page can also end at once
// (falldowns._wake), so that a page that is closing can run the game to
// its end within its last event.
mergeInto(LibraryManager.library, {
  web_sleep__deps: ['$Asyncify'],
  web_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      var timer = 0;
      var wake = function () {
        if (!timer) return;
        clearTimeout(timer);
        timer = 0;
        Module.falldownsWake = null;
        wakeUp();
      };
      timer = setTimeout(wake, ms);
      Module.falldownsWake = wake;
    });
  },
});
