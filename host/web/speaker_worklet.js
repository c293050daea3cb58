// The speaker's sound on the browser's audio thread. The page renders the
// game's band-limited square wave (the desktop's own, from the speaker's
// changes and their machine times) in blocks, and this plays them in
// order: it keeps six blocks (64 ms at 48000 a second) asked for or
// queued, so the page, whose thread is free nearly all the time, answers
// long before they are needed, and a page kept busy for a moment (a
// loaded machine) is not heard. It asks for three blocks at a time, which
// the page renders and sends as one: each message crosses between the
// page's thread and this one (in WebKit through another process), and
// fewer cost less.
//
// While the speaker rests the page says so and suspends the context: what
// is queued is silence and is dropped. When the speaker sounds again the
// context runs again, and this asks as soon as it plays, with three blocks
// of silence before the first answer, as far ahead of what is heard as the
// page renders while it plays on: a cue after a rest keeps its place.
//
// From the page: {samples: Float32Array} blocks; {rest: bool}.
// To the page: {want: N} for the next N blocks.
const kBlocks = 6;
const kAsk = 3;

class SpeakerPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.block = options.processorOptions.block;
    this.blocks = [];  // queued, the first from `offset` on
    this.offset = 0;
    this.queued = 0;   // samples in `blocks`
    this.asked = 0;    // blocks asked for and not yet come
    this.resting = false;
    this.woke = false;  // the speaker sounds again and nothing was asked yet
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.samples) {
        this.asked = Math.max(0, this.asked - message.samples.length / this.block);
        // What was rendered as the rest began is silence too.
        if (!this.resting) this.push(message.samples);
      }
      if ('rest' in message && message.rest !== this.resting) {
        this.resting = message.rest;
        if (this.resting) {
          this.blocks = [];
          this.offset = 0;
          this.queued = 0;
        } else {
          this.woke = true;
        }
      }
    };
  }

  push(samples) {
    this.blocks.push(samples);
    this.queued += samples.length;
  }

  ask() {
    if (this.resting) return;
    if (this.woke) {
      this.woke = false;
      this.push(new Float32Array(kAsk * this.block));
    }
    const have = this.asked + Math.ceil(this.queued / this.block);
    if (have > kBlocks - kAsk) return;
    const want = kBlocks - have;
    this.asked += want;
    this.port.postMessage({ want });
  }

  process(inputs, outputs) {
    this.ask();
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.blocks.length) {
      const block = this.blocks[0];
      const count = Math.min(out.length - i, block.length - this.offset);
      out.set(block.subarray(this.offset, this.offset + count), i);
      i += count;
      this.offset += count;
      this.queued -= count;
      if (this.offset === block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    out.fill(0, i);
    return true;
  }
}

registerProcessor('falldowns-speaker', SpeakerPlayer);
