// audio-worklet.js: the speaker's samples played on the audio thread.
//
// The page posts blocks of samples ({at, samples}: rendered by the module, audio.js); process() plays
// them in order, 128 at a time. When the queue runs dry (a hidden page, a stalled frame) the
// last sample fades out instead of dropping to zero, so a gap never clicks.
class Speaker extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.at = 0;  // into queue[0]
    this.last = 0;
    this.port.onmessage = (e) => this.queue.push(e.data.samples);
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.queue.length) {
      const block = this.queue[0];
      const n = Math.min(out.length - i, block.length - this.at);
      out.set(block.subarray(this.at, this.at + n), i);
      i += n;
      this.at += n;
      if (this.at === block.length) {
        this.queue.shift();
        this.at = 0;
      }
    }
    if (i) this.last = out[i - 1];
    for (; i < out.length; i++) {
      this.last *= 0.995;
      out[i] = this.last;
    }
    for (let c = 1; c < outputs[0].length; c++) outputs[0][c].set(out);
    return true;
  }
}

registerProcessor('zelkora-speaker', Speaker);
