// Touch: on a touch screen the picture's own casing buttons are the arrow
// keys, and keys for E, H, C, S, F9 and Esc sit beside the LCD, in the room
// a phone held sideways leaves on both sides of the 4:3 picture. Each finger
// holds its own key, so the catcher can be held on one side while another
// finger taps a key. Nothing of it shows, and the canvas takes no tap, until
// the page finds a touch screen.
(() => {
  'use strict';
  const tables = window.falldownsTables;
  if (!tables) return;

  // The casing's arrow buttons in picture pixels, the rectangles around
  // their round faces (tables.js, which the build writes from what
  // tools/picture_art.h draws), and how far beside one a finger still
  // counts as on it.
  const kLeftButton = tables.casing.Left;
  const kRightButton = tables.casing.Right;
  const kReach = 8;

  // The keys beside the LCD: the round's own on the left, the title's
  // choices on the right, above where the thumbs rest on the arrows.
  const kColumns = ['left', 'right'].map((side) => tables.keys
      .filter((key) => key.touch === side)
      .sort((a, b) => a.row - b.row)
      .map((key) => [key.name, key.label]));

  const canvas = document.getElementById('screen');
  if (!canvas) return;

  // How many fingers hold each key: it goes down with the first, up with
  // the last. A tap too quick for the game, its touch and lift in one frame
  // of the screen's, is held long enough by the game's keyboard link.
  const holders = new Map();
  function hold(name, down) {
    const count = Math.max(0, (holders.get(name) || 0) + (down ? 1 : -1));
    holders.set(name, count);
    if (count === (down ? 1 : 0) && window.falldowns) window.falldowns.key(name, down);
  }

  // A finger holds at most one key; `held` maps its pointer to that key.
  const held = new Map();
  function fingerOn(pointer, name) {
    const before = held.get(pointer) || null;
    if (before === name) return;
    if (before) hold(before, false);
    if (name) {
      held.set(pointer, name);
      hold(name, true);
    } else {
      held.delete(pointer);
    }
  }

  function isFinger(event) {
    return event.pointerType === 'touch' || event.pointerType === 'pen';
  }

  // ---- the casing's arrows, on the canvas ----
  function within(point, button) {
    return point.x >= button.x - kReach && point.x < button.x + button.w + kReach &&
           point.y >= button.y - kReach && point.y < button.y + button.h + kReach;
  }
  function arrowAt(event) {
    if (!window.falldowns || !window.falldowns.toPicture) return null;
    const point = window.falldowns.toPicture(event.clientX, event.clientY);
    if (within(point, kLeftButton)) return 'Left';
    if (within(point, kRightButton)) return 'Right';
    return null;
  }
  canvas.addEventListener('pointerdown', (event) => {
    if (!isFinger(event)) return;
    showKeys();
    const name = arrowAt(event);
    if (!name) return;
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    fingerOn(event.pointerId, name);
  });
  // A thumb may roll from one arrow to the other, or off both.
  canvas.addEventListener('pointermove', (event) => {
    if (held.has(event.pointerId)) fingerOn(event.pointerId, arrowAt(event));
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    canvas.addEventListener(type, (event) => fingerOn(event.pointerId, null));
  }

  // ---- the keys beside the LCD ----
  const columns = kColumns.map((keys, side) => {
    const column = document.createElement('div');
    column.className = 'touch-keys ' + (side === 0 ? 'touch-left' : 'touch-right');
    column.hidden = true;
    for (const [name, label] of keys) {
      const button = document.createElement('button');
      button.type = 'button';
      // A finger's key, not the keyboard's: it takes no focus from the game.
      button.tabIndex = -1;
      button.className = 'touch-key';
      button.dataset.key = name;
      // Named by what it reads: the key, then what it does.
      button.innerHTML = '<b></b> <span></span>';
      button.querySelector('b').textContent = name;
      button.querySelector('span').textContent = label;
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        button.setPointerCapture(event.pointerId);
        button.classList.add('down');
        fingerOn(event.pointerId, name);
      });
      for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
        button.addEventListener(type, (event) => {
          if (held.get(event.pointerId) !== name) return;
          button.classList.remove('down');
          fingerOn(event.pointerId, null);
        });
      }
      button.addEventListener('contextmenu', (event) => event.preventDefault());
      column.appendChild(button);
    }
    document.body.appendChild(column);
    return column;
  });

  // Held sideways, each column fills the room between the picture and the
  // screen's edge; upright, the picture is at the top, and the two lie as
  // rows together at the bottom, under the thumbs (touch.css places the
  // fullscreen button either way).
  const kRowGap = 10;
  function place() {
    if (!document.body.classList.contains('touch')) return;
    const upright = window.matchMedia('(orientation: portrait)').matches;
    if (document.body.classList.contains('touch-upright') !== upright) {
      document.body.classList.toggle('touch-upright', upright);
      // The stage changed: the page fits the canvas to it again.
      window.dispatchEvent(new Event('resize'));
    }
    const box = canvas.getBoundingClientRect();
    const width = document.documentElement.clientWidth;
    const height = document.documentElement.clientHeight;
    const row = columns[0].firstChild ? columns[0].firstChild.offsetHeight : 0;
    const bottom = height - Math.max(16, safeBottom());
    columns.forEach((column, side) => {
      const style = column.style;
      if (upright) {
        const top = bottom - (2 - side) * row - (1 - side) * kRowGap;
        Object.assign(style, { left: '0px', width: width + 'px', top: top + 'px', height: row + 'px' });
      } else {
        const left = side === 0 ? 0 : box.right;
        Object.assign(style, { left: left + 'px', width: Math.max(0, side === 0 ? box.left : width - box.right) + 'px',
                               top: '0px', height: height + 'px' });
      }
    });
  }

  // The screen's rounded corners and bars below the page (env()), in pixels.
  let probe = null;
  function safeBottom() {
    if (!probe) {
      probe = document.createElement('div');
      probe.style.cssText = 'position:fixed;visibility:hidden;height:env(safe-area-inset-bottom, 0px)';
      document.body.appendChild(probe);
    }
    return probe.offsetHeight;
  }

  function showKeys() {
    if (document.body.classList.contains('touch')) return;
    document.body.classList.add('touch');
    for (const column of columns) column.hidden = false;
    // The page fits the canvas to its stage, which the touch style has just
    // narrowed to leave the columns their room.
    window.dispatchEvent(new Event('resize'));
    place();
  }

  window.addEventListener('resize', place);
  if (window.ResizeObserver) new ResizeObserver(place).observe(canvas);
  // A touch screen shows itself by its coarse pointer, or by a first touch
  // on a computer whose main pointer is a mouse.
  if (window.matchMedia && window.matchMedia('(any-pointer: coarse)').matches) showKeys();
  window.addEventListener('pointerdown', (event) => { if (isFinger(event)) showKeys(); },
                          { capture: true, passive: true });
})();
