// Numbered sound channels on Web Audio. Sounds are fetched and decoded by the browser
// (MP3 included), once each; every channel plays any of them.
//
// Browsers let a page make sound only after the user's first touch, click or key. Until
// then a play runs silently on the wall clock, so its end notice still comes when it would
// have played out; at the first touch the audio starts, each play joining at its position,
// and a play without end (the background music) from its start.
import { tell, text } from './heap.js';

const now = () => performance.now() / 1000;

export class AudioHost {
  constructor() {
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    this.ctx = Context ? new Context({ latencyHint: 'interactive' }) : null;
    this.sounds = new Map(); // soundId -> { buffer, waiting: Set(play) }
    this.channels = new Map(); // channel -> play
    this.suspended = false; // by the page being hidden
    this.unlocked = this.ctx?.state === 'running';
    this.ctx?.addEventListener?.('statechange', () => {
      if (this.ctx.state === 'running' && !this.unlocked) this.unlock();
    });
  }

  // From the page's gesture handlers, inside the event.
  gesture() {
    if (!this.ctx || this.suspended) return;
    if (this.ctx.state !== 'running') this.ctx.resume().catch(() => {});
    if (!this.unlocked && this.ctx.state === 'running') this.unlock();
  }

  unlock() {
    if (this.unlocked) return;
    this.unlocked = true;
    for (const play of this.channels.values()) {
      if (play.virtualSince !== null) {
        this.settleVirtual(play);
        if (play.loops < 0) play.offset = 0;
        this.start(play);
      }
    }
  }

  running() {
    return this.unlocked && !this.suspended && this.ctx && this.ctx.state === 'running';
  }

  soundLoad(soundId, url) {
    if (this.sounds.has(soundId)) return;
    const sound = { buffer: null, failed: false, waiting: new Set() };
    this.sounds.set(soundId, sound);
    const fail = () => {
      sound.failed = true;
      tell('_cpr_sound_loaded', soundId, 0, 0);
      for (const play of sound.waiting) this.finish(play);
      sound.waiting.clear();
    };
    if (!this.ctx) {
      queueMicrotask(fail);
      return;
    }
    fetch(text(url))
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(`HTTP ${r.status}`))))
      .then((data) => new Promise((resolve, reject) => this.ctx.decodeAudioData(data, resolve, reject)))
      .then((buffer) => {
        sound.buffer = buffer;
        tell('_cpr_sound_loaded', soundId, 1, buffer.duration * 1000);
        const waiting = [...sound.waiting];
        sound.waiting.clear();
        for (const play of waiting) if (this.channels.get(play.channel) === play && !play.paused) this.start(play);
      }, fail);
  }

  soundPlay(channel, soundId, loops, fadeInMs, volume, playId) {
    this.soundStop(channel);
    const play = {
      channel,
      soundId,
      loops,
      fadeInMs,
      volume,
      playId,
      offset: 0, // seconds played, over every pass
      paused: false,
      source: null,
      gain: null,
      startedAt: 0,
      virtualSince: null,
      endTimer: 0,
    };
    this.channels.set(channel, play);
    const sound = this.sounds.get(soundId);
    if (!sound) {
      queueMicrotask(() => this.finish(play));
      return;
    }
    if (sound.failed) queueMicrotask(() => this.finish(play));
    else if (!sound.buffer) sound.waiting.add(play);
    else this.start(play);
  }

  duration(play) {
    return this.sounds.get(play.soundId)?.buffer?.duration ?? 0;
  }

  total(play) {
    return play.loops < 0 ? Infinity : (play.loops + 1) * this.duration(play);
  }

  start(play) {
    const remaining = this.total(play) - play.offset;
    if (remaining <= 0) {
      this.finish(play);
      return;
    }
    if (!this.running()) {
      // Silent until the first touch (or while hidden): keep the play's time on the clock.
      play.virtualSince = now();
      if (Number.isFinite(remaining)) {
        play.endTimer = setTimeout(() => {
          if (this.channels.get(play.channel) === play && play.virtualSince !== null) this.finish(play);
        }, remaining * 1000);
      }
      return;
    }
    const ctx = this.ctx;
    const buffer = this.sounds.get(play.soundId).buffer;
    const source = ctx.createBufferSource();
    const gain = ctx.createGain();
    source.buffer = buffer;
    source.loop = play.loops !== 0;
    source.connect(gain).connect(ctx.destination);
    const t = ctx.currentTime;
    const fade = play.fadeInMs / 1000;
    if (fade > 0 && play.offset < fade) {
      gain.gain.setValueAtTime(play.volume * (play.offset / fade), t);
      gain.gain.linearRampToValueAtTime(play.volume, t + fade - play.offset);
    } else {
      gain.gain.setValueAtTime(play.volume, t);
    }
    source.onended = () => {
      if (play.source === source) this.finish(play);
    };
    source.start(t, play.offset % buffer.duration);
    if (source.loop && Number.isFinite(remaining)) source.stop(t + remaining);
    play.source = source;
    play.gain = gain;
    play.startedAt = t;
  }

  // Takes the play off the speakers (or off the silent clock), keeping its position.
  halt(play) {
    if (play.source) {
      play.offset += this.ctx.currentTime - play.startedAt;
      const source = play.source;
      play.source = null;
      try {
        source.stop();
      } catch {}
      source.disconnect();
    }
    this.settleVirtual(play);
  }

  settleVirtual(play) {
    if (play.virtualSince !== null) {
      play.offset += now() - play.virtualSince;
      play.virtualSince = null;
    }
    clearTimeout(play.endTimer);
  }

  // The play has played out: the channel is free and the C++ hears of it.
  finish(play) {
    if (this.channels.get(play.channel) !== play) return;
    this.halt(play);
    this.channels.delete(play.channel);
    tell('_cpr_sound_ended', play.channel, play.playId);
  }

  soundPause(channel) {
    const play = this.channels.get(channel);
    if (!play || play.paused) return;
    play.paused = true;
    this.halt(play);
  }

  soundResume(channel) {
    const play = this.channels.get(channel);
    if (!play || !play.paused) return;
    play.paused = false;
    if (this.sounds.get(play.soundId)?.buffer) this.start(play);
    else this.sounds.get(play.soundId)?.waiting.add(play);
  }

  soundStop(channel) {
    const play = this.channels.get(channel);
    if (!play) return;
    this.halt(play);
    this.sounds.get(play.soundId)?.waiting.delete(play);
    this.channels.delete(channel);
  }

  soundVolume(channel, volume) {
    const play = this.channels.get(channel);
    if (!play) return;
    play.volume = volume;
    if (play.gain) {
      const t = this.ctx.currentTime;
      play.gain.gain.cancelScheduledValues(t);
      play.gain.gain.setValueAtTime(volume, t);
    }
  }

  // The page is hidden: everything stops where it is, and goes on when the page is shown.
  suspendAudio() {
    if (this.suspended) return;
    this.suspended = true;
    for (const play of this.channels.values()) if (!play.paused) this.halt(play);
    this.ctx?.suspend().catch(() => {});
  }

  resumeAudio() {
    if (!this.suspended) return;
    this.suspended = false;
    const restart = () => {
      for (const play of this.channels.values()) {
        if (!play.paused && !play.source && play.virtualSince === null && this.sounds.get(play.soundId)?.buffer)
          this.start(play);
      }
    };
    if (this.ctx && this.unlocked) this.ctx.resume().then(restart, restart);
    else restart();
  }
}
