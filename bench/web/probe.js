// The benchmarks' probe, put in front of a page's scripts: notes, for whichever program the page
// runs, when the first animation frame that drew anything ended (milliseconds since navigation
// began), how many such frames there have been, the time between the ends of the last ones, and
// when the page said that the program has ended, as window.frameProbe.
(() => {
  const probe = window.frameProbe = { firstFrame: null, frames: 0, intervals: [], ended: null };
  new MutationObserver(() => {
    if (probe.ended === null && document.documentElement.dataset.exitCode !== undefined) probe.ended = performance.now();
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-exit-code'] });
  let drew = false, last = null;
  const draw = WebGLRenderingContext.prototype.drawArrays;
  WebGLRenderingContext.prototype.drawArrays = function (...args) {
    drew = true;
    return draw.apply(this, args);
  };
  const real = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => real((time) => {
    drew = false;
    callback(time);
    if (!drew) return;
    const now = performance.now();
    probe.frames += 1;
    if (probe.firstFrame === null) probe.firstFrame = now;
    if (last !== null && probe.intervals.length < 100000) probe.intervals.push(now - last);
    last = now;
  });
})();
