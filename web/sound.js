// The app's sound cues, a short tone each. The browser lets a page make sound only after the
// person has used it, so the first tap or click unlocks it.

let audio = null;

export function unlockAudio() {
  if (!audio && window.AudioContext) audio = new AudioContext();
  if (audio && audio.state === 'suspended') audio.resume();
}

export function tone(cue) {
  if (!audio) return;
  let h = 0;
  for (const c of cue) h = (h * 31 + c.charCodeAt(0)) >>> 0;
  const freq = 330 + (h % 24) * 30;
  const t = audio.currentTime;
  const osc = audio.createOscillator(), gain = audio.createGain();
  osc.type = /Error/.test(cue) ? 'square' : 'sine';
  osc.frequency.setValueAtTime(freq, t);
  gain.gain.setValueAtTime(0.0001, t);
  gain.gain.exponentialRampToValueAtTime(0.15, t + 0.01);
  gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.14);
  osc.connect(gain).connect(audio.destination);
  osc.start(t);
  osc.stop(t + 0.15);
}
