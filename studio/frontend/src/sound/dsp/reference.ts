// The short reference of the DSP language under the code editor: each term as
// written in code, and what it does.
export interface ReferenceEntry {
  term: string;
  label: string;
}

export interface ReferenceGroup {
  label: string;
  entries: readonly ReferenceEntry[];
}

export const REFERENCE_BASICS: readonly ReferenceEntry[] = [
  {
    term: "slider1:0<-24,24,0.1>Gain (dB)",
    label: "A setting with its knob: start value, lowest, highest, step. {a,b,c} makes a menu.",
  },
  {
    term: "@init · @slider · @block · @sample",
    label:
      "When the block starts, when a setting moves, before each block of sound, for each sample.",
  },
  { term: "spl0 · spl1", label: "The left and right sample: read them and write the result." },
  {
    term: "srate · tempo · beat_position · play_state",
    label: "The sample rate and what the song is doing.",
  },
  {
    term: "meter1 … meter4 · pdc_delay",
    label: "Values for the interface's meters; the delay the DAW should make up for.",
  },
];

export const REFERENCE_NOTE =
  "x is any name you choose: each name keeps its own state (fl.svf for the left side, fr.svf for the right).";

export const REFERENCE_GROUPS: readonly ReferenceGroup[] = [
  {
    label: "Numbers, notes and time",
    entries: [
      {
        term: "clamp · lerp · map · mapexp · wrap",
        label:
          "Limit, blend and rescale values; mapexp turns 0..1 into a range such as 20 to 20000 Hz.",
      },
      {
        term: "db2gain · gain2db · ms2samples · samples2ms · beats2samples · beats2ms",
        label: "Levels, times and note lengths.",
      },
      {
        term: "note2hz · hz2note · st2ratio · noise() · coef(ms)",
        label: "Notes and frequencies, semitones as a ratio, white noise, a smoothing coefficient.",
      },
    ],
  },
  {
    label: "Stereo",
    entries: [
      { term: "mid · side · ms_l · ms_r", label: "Mid and side, and back to left and right." },
      {
        term: "pan_l(p) · pan_r(p) · xfade_a(t) · xfade_b(t)",
        label: "Equal-power pan (−1 to 1) and dry/wet crossfade (0 to 1).",
      },
    ],
  },
  {
    label: "Saturation",
    entries: [
      {
        term: "tanh · softclip · hardclip(x, limit) · tape · tube(x, bias) · fold · crush(x, bits) · quantize(x, step)",
        label: "From warm to harsh: tape and tube colour, folding, bit crushing.",
      },
    ],
  },
  {
    label: "Filters",
    entries: [
      {
        term: "x.svf_set(type, hz, q) · x.svf(in)",
        label: "A filter: 0 low-pass, 1 high-pass, 2 band-pass, 3 notch, 4 peak.",
      },
      {
        term: "x.biquad_set(type, hz, q, db) · x.biquad(in)",
        label:
          "An EQ band: 0 low-pass, 1 high-pass, 2 band-pass, 3 peak, 4 low shelf, 5 high shelf, 6 notch, 7 all-pass.",
      },
      {
        term: "x.ladder(in, hz, res)",
        label: "A four-pole ladder low-pass: res from 0 to 1, close to 1 it sings.",
      },
      {
        term: "x.lp1(in, hz) · x.hp1(in, hz) · x.ap1(in, hz) · x.dcblock(in)",
        label: "A gentle low-pass and high-pass, a phaser stage, DC removal.",
      },
      {
        term: "x.tilt(in, hz, db) · x.xover(in, hz) → x.hi",
        label: "Tilt the tone; split the sound into lows (returned) and highs (x.hi).",
      },
      { term: "x.smooth(target, ms) · x.slew(in, up_ms, down_ms)", label: "A value that glides." },
    ],
  },
  {
    label: "Delays and memory (make them in @init)",
    entries: [
      {
        term: "x.delay_init(samples) · x.delay_write(in) · x.delay_read(samples) · x.delay_read3(samples)",
        label: "A delay line; delay_read3 is smoother when the time moves.",
      },
      {
        term: "x.comb_init(samples) · x.comb(in, samples, feedback, damp) · x.apdelay_init(samples) · x.apdelay(in, samples, g)",
        label: "Combs and all-passes, to build reverbs and resonators.",
      },
      {
        term: "alloc(n) · fft · ifft · fft_real · ifft_real · convolve_c · hann(i, n) · bin2hz(bin, size)",
        label: "Memory for your own buffers, and spectral processing.",
      },
    ],
  },
  {
    label: "Levels and dynamics",
    entries: [
      {
        term: "x.env(in, att_ms, rel_ms) · x.peak(in, rel_ms) · x.rms(in, ms)",
        label: "How loud the sound is, three ways.",
      },
      {
        term: "x.comp(level, thr_db, ratio, att_ms, rel_ms, knee_db) → x.gr",
        label:
          "A compressor's gain, to multiply the sound by; x.gr is the reduction in dB, for a meter.",
      },
      {
        term: "x.gate(level, thr_db, att_ms, hold_ms, rel_ms, range_db)",
        label: "A gate's gain, to multiply the sound by.",
      },
      {
        term: "x.limiter_init(ms) · x.limiter(ceiling_db, rel_ms)",
        label: "A look-ahead limiter that works on spl0 and spl1 directly.",
      },
    ],
  },
  {
    label: "Movement and sources",
    entries: [
      {
        term: "x.lfo(hz, shape) · x.lfo_sync(beats, shape)",
        label: "LFOs (0 sine, 1 triangle, 2 saw, 3 square), free or locked to the song.",
      },
      {
        term: "x.osc(hz, shape) · x.phasor(hz)",
        label: "An oscillator without harsh aliasing; a ramp from 0 to 1.",
      },
      {
        term: "x.adsr(gate, a_ms, d_ms, s, r_ms) · x.sh(in, trigger) · x.drift(hz) · x.pink()",
        label: "An envelope, sample and hold, a slow random wander, pink noise.",
      },
    ],
  },
  {
    label: "Effects ready to use",
    entries: [
      { term: "x.pitch_init(window_ms) · x.pitch(in, semitones)", label: "A pitch shifter." },
      {
        term: "x.chorus_init(phase) · x.chorus(in, rate_hz, depth_ms, mix)",
        label: "A chorus (two of them, phase 0 and 0.25, for stereo).",
      },
      {
        term: "x.reverb_init(size) · x.reverb(in, decay, damp)",
        label:
          "A reverb: it returns the reverb alone, to mix in (two, sizes 1 and 1.02, for stereo).",
      },
    ],
  },
];
