// The speaker's sound on the browser's audio thread. The page renders the
// game's band-limited square wave (the desktop's own, from the speaker's
// changes and their machine times) in blocks, and this plays them in
// order: it keeps six blocks (64 ms at 48000 a second) asked for or
// queued, so the page, whose thread is free nearly all the time, answers
// long before they are needed, and a page kept busy for a moment (a
// loaded machine) is not heard. While the speaker rests the page says so, and this plays
// silence without asking, until the page says the speaker sounds again.
//
// From the page: {samples: Float32Array} a block; {rest: bool}.
// To the page: {want: N} for the next N blocks.
const kBlocks = 6;

class SpeakerPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.block = options.processorOptions.block;
    this.blocks = [];  // queued, the first from `offset` on
    this.offset = 0;
    this.queued = 0;   // samples in `blocks`
    this.asked = 0;    // blocks asked for and not yet come
    this.resting = false;
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.samples) {
        this.asked = Math.max(0, this.asked - 1);
        this.blocks.push(message.samples);
        this.queued += message.samples.length;
      }
      if ('rest' in message) this.resting = message.rest;
      this.ask();
    };
    this.ask();
  }

  ask() {
    if (this.resting) return;
    const want = kBlocks - this.asked - Math.ceil(this.queued / this.block);
    if (want <= 0) return;
    this.asked += want;
    this.port.postMessage({ want });
  }

  process(inputs, outputs) {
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
    this.ask();
    return true;
  }
}

registerProcessor('falldowns-speaker', SpeakerPlayer);
