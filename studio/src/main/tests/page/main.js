// The test page: the command client, its events and app_info on the page.
import { invoke, listen } from "./ipc.js";
window.orvane = { invoke, listen, events: [] };
const events = document.getElementById("events");
window.orvane.listening = listen((event, payload) => {
  window.orvane.events.push({ event, payload });
  events.textContent += `${event} ${JSON.stringify(payload)}\n`;
});
invoke("app_info")
  .then((info) => {
    document.getElementById("status").textContent = "Connected.";
    document.getElementById("info").textContent = JSON.stringify(info, null, 2);
  })
  .catch((error) => {
    document.getElementById("status").textContent = `The studio did not answer: ${error}`;
  });
