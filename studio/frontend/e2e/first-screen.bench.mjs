// The app's first screen in chromium through the loopback adapter, from
// navigation, for comparison with the studio's window (bench_studio_window
// runs this and prints both): the frame that first holds the app's screen
// (`screen`), and the first frame that holds it with the page's font loaded
// (`screen_with_text`: before that, the font's block period leaves text
// unpainted). Each is the median of 5 navigations, with the browser's cache
// disabled (`cold`: every file fetched and every script compiled again, as in
// the window's first start) and with its cache (`warm`). Prints one JSON line.
//
//   ORVANE_STUDIO_IPC=/path/orvane-studio-ipc node e2e/first-screen.bench.mjs
import { launchBrowser, median, openPage, startStudio } from "./fixture.mjs";

const studioPath = process.env.ORVANE_STUDIO_IPC;
if (!studioPath) throw new Error("ORVANE_STUDIO_IPC names orvane-studio-ipc");

const [browser, studio] = await Promise.all([launchBrowser(), startStudio(studioPath)]);
try {
  const { page } = await openPage(browser.context, studio);
  await page.addInitScript(() => {
    const fontLoaded = () =>
      [...document.fonts].some((f) => f.family.includes("Schibsted") && f.status === "loaded");
    const frameAfter = (done) => requestAnimationFrame(() => setTimeout(done, 0));
    new MutationObserver((_, observer) => {
      if (!document.querySelector(".app")) return;
      observer.disconnect();
      frameAfter(() => (window.__screen = performance.now()));
      const withText = () => {
        if (fontLoaded()) frameAfter(() => (window.__screenWithText = performance.now()));
        else requestAnimationFrame(withText);
      };
      withText();
    }).observe(document, { childList: true, subtree: true });
  });
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send("Network.enable");
  const figures = {};
  for (const [name, cacheDisabled] of [
    ["warm", false],
    ["cold", true],
  ]) {
    await cdp.send("Network.setCacheDisabled", { cacheDisabled });
    const screens = [];
    const withText = [];
    // One navigation first, unmeasured: the browser's own first-use costs.
    for (let i = 0; i < 6; i += 1) {
      await page.goto(`${studio.base}/`);
      const at = await page
        .waitForFunction(
          () => window.__screenWithText && [window.__screen, window.__screenWithText],
        )
        .then((h) => h.jsonValue());
      if (i === 0) continue;
      screens.push(at[0]);
      withText.push(at[1]);
    }
    figures[name] = { screen: median(screens), screen_with_text: median(withText) };
    // The adapter's workers are held by the browser's idle connections until
    // they time out; the next series starts with them free.
    await new Promise((resolve) => setTimeout(resolve, 6000));
  }
  console.log(JSON.stringify(figures));
} finally {
  await Promise.all([browser.close(), studio.stop()]);
}
