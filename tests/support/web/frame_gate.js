// Holds the page's animation frames from its start, so that whoever drives the page lets the
// program's loop pass one frame at a time: window.frameGate.step(n) lets n more through, open()
// all of them. Put in front of the page's own scripts by the driver, like a probe; the page knows
// nothing of it.
(() => {
  const real = window.requestAnimationFrame.bind(window);
  const waiting = new Map();
  let next = 1, allowance = 0, passes = 0;
  const pump = (time) => {
    real(pump);
    if (allowance <= 0 || waiting.size === 0) return;
    allowance -= 1;
    passes += 1;
    const callbacks = [...waiting.values()];
    waiting.clear();
    for (const callback of callbacks) callback(time);
  };
  real(pump);
  window.requestAnimationFrame = (callback) => { waiting.set(next, callback); return next++; };
  window.cancelAnimationFrame = (id) => { waiting.delete(id); };
  window.frameGate = {
    step: (count) => { allowance += count; },
    open: () => { allowance = Infinity; },
    get passes() { return passes; },
    get waiting() { return waiting.size; },
  };
})();
