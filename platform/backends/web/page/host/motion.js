// The phone's motion sensor and the screen's wake lock.
//
// Each devicemotion event goes to the C++ side as the browser gives it (m/s², the interval
// in whatever unit the browser uses); the C++ converts and resamples. iOS gives motion
// events only after the user allows them, and asks only inside a tap: an asked-for
// permission is therefore asked at the next tap on the page.
import { tell } from './heap.js';

export class MotionHost {
  constructor() {
    this.listening = false;
    this.armed = false;
    this.onMotion = (e) => {
      const a = e.accelerationIncludingGravity;
      const has = a && a.x != null && a.y != null && a.z != null;
      tell('_cpr_motion', has ? a.x : 0, has ? a.y : 0, has ? a.z : 0, has ? 1 : 0, e.interval ?? 0, e.timeStamp);
    };
    this.wanted = false;
    this.sentinel = null;
    this.requesting = null;
    document.addEventListener('visibilitychange', () => {
      if (!document.hidden && this.wanted) this.takeWakeLock();
    });
  }

  static needsPermission() {
    return typeof (/** @type {MotionPermission} */ (globalThis.DeviceMotionEvent)?.requestPermission) === 'function';
  }

  isSecure() {
    return !!window.isSecureContext;
  }

  motionStart() {
    if (this.listening) return;
    this.listening = true;
    window.addEventListener('devicemotion', this.onMotion);
  }

  motionStop() {
    if (!this.listening) return;
    this.listening = false;
    window.removeEventListener('devicemotion', this.onMotion);
  }

  requestMotionPermission() {
    if (!MotionHost.needsPermission()) {
      setTimeout(() => tell('_cpr_motion_permission', -1), 0);
      return;
    }
    this.armed = true;
  }

  // From the page's tap handlers, inside the event.
  tapped() {
    if (!this.armed) return;
    this.armed = false;
    let asked;
    try {
      asked = /** @type {MotionPermission} */ (globalThis.DeviceMotionEvent).requestPermission();
    } catch {
      asked = Promise.resolve('denied');
    }
    Promise.resolve(asked).then(
      (state) => tell('_cpr_motion_permission', state === 'granted' ? 1 : 0),
      () => tell('_cpr_motion_permission', 0),
    );
  }

  wakeLock(on) {
    this.wanted = !!on;
    if (this.wanted) this.takeWakeLock();
    else this.dropWakeLock();
  }

  takeWakeLock() {
    if (!navigator.wakeLock || document.hidden || this.requesting || (this.sentinel && !this.sentinel.released)) return;
    this.requesting = navigator.wakeLock.request('screen').then(
      (sentinel) => {
        this.requesting = null;
        if (!this.wanted) {
          sentinel.release();
          return;
        }
        this.sentinel = sentinel;
        sentinel.addEventListener('release', () => {
          if (this.sentinel === sentinel) this.sentinel = null;
        });
      },
      (e) => {
        this.requesting = null;
        console.warn(`[page] the screen cannot be kept on: ${e && e.message}`);
      },
    );
  }

  dropWakeLock() {
    const sentinel = this.sentinel;
    this.sentinel = null;
    sentinel?.release().catch(() => {});
  }

  wakeLockHeld() {
    return !!(this.sentinel && !this.sentinel.released);
  }
}
