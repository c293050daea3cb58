// Gamepads as keys of the keyboard the game was made for, mapped as the
// desktop window maps them: the d-pad and the left stick's left and right
// are the arrow keys, A is E, B is H, Y is C, X is S, Start is F9 and Back
// is Esc. A key is down while any pad holds it by any of its controls; a pad
// unplugged lets go of what it held. The browser tells nothing of a pad's
// buttons but what it is asked, so the pads are looked at once a frame,
// and only while one is plugged in and the page has the keyboard.
//
// A page hears of a pad only while it listens for one, and while it
// listens chromium looks for pads 240 times a second on a thread of its
// own: a cost most players, who have none, would pay through every round.
// So the page listens only while nobody plays by the keyboard and a pad
// may be wanted: not before the page's first key, click or touch; at once
// from a click or touch; and from the keyboard's last key only once the
// keyboard has rested a while (a player who puts it down for a pad). A
// pad that comes first is heard of from the first press on it after that;
// once one has come, the page listens on whatever the keyboard does.
(() => {
  'use strict';
  if (!navigator.getGamepads || !window.falldownsTables) return;
  const tables = window.falldownsTables;

  // The game's keys a pad holds, by the standard layout's button numbers
  // (tables.js, which the build writes from the desktop's own table).
  const kKeys = tables.keys.filter((key) => key.button >= 0)
      .map((key) => ({ name: key.name, buttons: [key.button], stick: key.stick }));
  // The stick counts as pushed past this, and as let go only back within
  // the release mark, so a stick resting near the edge does not chatter.
  const kStickPress = tables.stick.press / tables.stick.full;
  const kStickRelease = tables.stick.release / tables.stick.full;

  const stickSide = new Map();  // pad index -> -1, 0, +1
  let held = new Set();         // key names down now
  let polling = false;
  let padSeen = false;          // a gamepadconnected came

  function isDown(button) {
    return !!button && (button.pressed || button.value > 0.5);
  }

  function side(pad) {
    const x = pad.axes.length > 0 ? pad.axes[0] : 0;
    const was = stickSide.get(pad.index) || 0;
    let now = 0;
    if (x < -(was < 0 ? kStickRelease : kStickPress)) now = -1;
    if (x > (was > 0 ? kStickRelease : kStickPress)) now = +1;
    stickSide.set(pad.index, now);
    return now;
  }

  function pads() {
    // Pads of no known layout have buttons in any order: left alone, as the
    // desktop leaves alone what it does not know as a game controller.
    return Array.from(navigator.getGamepads() || []).filter(
      (pad) => pad && pad.connected !== false && pad.mapping === 'standard');
  }

  function send(now) {
    for (const { name } of kKeys) {
      if (held.has(name) !== now.has(name) && window.falldowns) window.falldowns.key(name, now.has(name));
    }
    held = now;
  }

  function poll() {
    // As on the desktop, pads play only the page that has the keyboard.
    if (!document.hasFocus()) {
      send(new Set());
      polling = false;
      return;
    }
    const now = new Set();
    const present = pads();
    for (const pad of present) {
      const stick = side(pad);
      for (const key of kKeys) {
        if (key.buttons.some((b) => isDown(pad.buttons[b])) || (key.stick && key.stick === stick)) {
          now.add(key.name);
        }
      }
    }
    for (const index of stickSide.keys()) {
      if (!present.some((pad) => pad.index === index)) stickSide.delete(index);
    }
    send(now);
    polling = present.length > 0;
    if (polling) requestAnimationFrame(poll);
  }

  function start() {
    if (padSeen && !polling) {
      polling = true;
      requestAnimationFrame(poll);
    }
  }

  // The keyboard rests this long before the page listens again: longer
  // than a player's hands leave it in a round, not too long for one who
  // took up a pad meanwhile (a click or touch is heard at once).
  const kKeyboardRestMs = 30000;
  let listening = false;
  let rest = 0;  // the keyboard's rest's timer

  function connected() {
    padSeen = true;
    start();
  }

  function listen(on) {
    if (on === listening) return;
    listening = on;
    const change = on ? 'addEventListener' : 'removeEventListener';
    window[change]('gamepadconnected', connected);
    // An unplugged pad is gone from the next look, and so is what it held.
    window[change]('gamepaddisconnected', start);
  }

  function keyboard() {
    if (padSeen) return;
    listen(false);
    clearTimeout(rest);
    rest = setTimeout(() => listen(true), kKeyboardRestMs);
  }

  function pointer() {
    clearTimeout(rest);
    listen(true);
  }

  window.addEventListener('keydown', keyboard, true);
  window.addEventListener('pointerdown', pointer, true);
  window.addEventListener('touchstart', pointer, { capture: true, passive: true });
  // The page lets go of every key when it loses the keyboard; what a pad
  // still holds is pressed again at the first look after it comes back.
  window.addEventListener('blur', () => {
    send(new Set());
    stickSide.clear();
  });
  window.addEventListener('focus', start);
})();
