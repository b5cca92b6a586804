// The page: two tabs, one per calculator, each set up by its own module.

import { setUp as setUpTolvane1 } from './tolvane1.js';
import { setUp as setUpSecond } from './second.js';

const kKeepTab = 'process-heat/tab';

function setUpTabs() {
  const tabs = [...document.querySelectorAll('[role="tab"]')];
  const select = (tab, focus) => {
    for (const t of tabs) {
      const on = t === tab;
      t.setAttribute('aria-selected', String(on));
      t.tabIndex = on ? 0 : -1;
      document.getElementById(t.getAttribute('aria-controls')).hidden = !on;
    }
    if (focus) tab.focus();
    try { localStorage.setItem(kKeepTab, tab.id); } catch (e) { /* storage off */ }
  };
  for (const tab of tabs) {
    tab.addEventListener('click', () => select(tab, false));
    tab.addEventListener('keydown', (event) => {
      const i = tabs.indexOf(tab);
      const next = { ArrowRight: i + 1, ArrowLeft: i - 1, Home: 0, End: tabs.length - 1 }[event.key];
      if (next === undefined) return;
      event.preventDefault();
      select(tabs[(next + tabs.length) % tabs.length], true);
    });
  }
  let kept = null;
  try { kept = localStorage.getItem(kKeepTab); } catch (e) { /* storage off */ }
  const hash = location.hash.slice(1);
  const start = tabs.find((t) => t.getAttribute('aria-controls') === hash) || tabs.find((t) => t.id === kept) || tabs[0];
  select(start, false);
}

setUpTolvane1(document.getElementById('tolvane1'));
setUpSecond(document.getElementById('second'));
setUpTabs();
document.documentElement.dataset.ready = 'true';
