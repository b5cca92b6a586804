// Calls to the calculation server. Every answer comes back as { ok, status, body };
// a failure of the server itself (400, 401, 413, 503, 504, no connection) carries the
// message to show.
//
// A server started with a token answers 401 to every calculation without it. The
// page then asks for the token once, keeps it in this tab's session storage (never
// the local storage: it goes when the tab closes) and sends it as a Bearer header
// with every call from then on.

const kTokenKey = 'process-heat-token';

function storedToken() {
  try {
    return sessionStorage.getItem(kTokenKey) || '';
  } catch (e) {
    return '';
  }
}

function storeToken(token) {
  try {
    if (token) sessionStorage.setItem(kTokenKey, token);
    else sessionStorage.removeItem(kTokenKey);
  } catch (e) {
    // a tab without storage asks again after a reload
  }
}

let asking = null;  // the question on screen, shared by every call that meets a 401 meanwhile

// Shows the token form; resolves to the token typed, or '' when the person cancels.
function askForToken(wrong) {
  if (asking) return asking;
  const form = document.getElementById('token-form');
  if (!form) return Promise.resolve('');
  const input = form.querySelector('[data-role="token"]');
  const note = form.querySelector('[data-role="token-note"]');
  const cancel = form.querySelector('[data-action="token-cancel"]');
  const back = document.activeElement;
  asking = new Promise((resolve) => {
    const done = (token) => {
      form.removeEventListener('submit', submit);
      cancel.removeEventListener('click', close);
      form.hidden = true;
      asking = null;
      if (back && back !== document.body && typeof back.focus === 'function') back.focus();
      resolve(token);
    };
    const submit = (event) => {
      event.preventDefault();
      const token = input.value.trim();
      if (!token) {
        input.focus();
        return;
      }
      storeToken(token);
      done(token);
    };
    const close = () => done('');
    form.addEventListener('submit', submit);
    cancel.addEventListener('click', close);
    note.textContent = wrong ? '令牌不正确，请重新输入。' : '';
    note.hidden = !wrong;
    input.value = '';
    form.hidden = false;
    input.focus();
  });
  return asking;
}

async function call(path, init) {
  for (;;) {
    const token = storedToken();
    const headers = token ? { ...init.headers, Authorization: `Bearer ${token}` } : init.headers;
    const response = await fetch(path, { ...init, headers });
    if (response.status !== 401) return answerOf(response);
    if (token && storedToken() === token) storeToken('');
    if (!await askForToken(Boolean(token))) return answerOf(response);
  }
}

async function answerOf(response) {
  const type = response.headers.get('content-type') || '';
  const body = type.includes('json') ? await response.json().catch(() => null) : await response.text();
  return { ok: response.ok, status: response.status, body };
}

// `signal`: an AbortSignal that cancels the call; a cancelled call answers { aborted: true }.
export async function postJson(path, request, signal = undefined) {
  try {
    return await call(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(request),
      signal,
    });
  } catch (e) {
    return { ok: false, status: 0, body: null, aborted: Boolean(signal && signal.aborted) };
  }
}

export async function postText(path, text, type, signal = undefined) {
  try {
    return await call(path, { method: 'POST', headers: { 'Content-Type': type }, body: text, signal });
  } catch (e) {
    return { ok: false, status: 0, body: null, aborted: Boolean(signal && signal.aborted) };
  }
}

// The message of an answer that is no calculation's outcome.
export function serverFault(answer) {
  const error = answer.body && typeof answer.body === 'object' ? answer.body.error : null;
  if (error && error.message) return error.message;
  if (answer.aborted) return '计算已取消。';
  switch (answer.status) {
  case 0: return '无法连接计算服务器。';
  case 401: return '此服务器需要访问令牌。';
  case 413: return '请求过大，服务器拒绝处理。';
  case 503: return '服务器正忙，请稍后再试。';
  case 504: return '计算超过了服务器允许的时间，已停止。';
  default: return `服务器返回错误（HTTP ${answer.status}）。`;
  }
}

// Writes as [[name, text], …]; objects { field|id|name, text } are taken too.
export function writesOf(body) {
  const writes = (body && body.writes) || [];
  return writes.map((w) => Array.isArray(w) ? [String(w[0]), w[1] ?? ''] : [String(w.field ?? w.id ?? w.name), w.text ?? '']);
}
