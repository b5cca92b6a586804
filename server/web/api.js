// Calls to the calculation server. Every answer comes back as { ok, status, body };
// a failure of the server itself (400, 413, 503, 504, no connection) carries the
// message to show.

async function answerOf(response) {
  const type = response.headers.get('content-type') || '';
  const body = type.includes('json') ? await response.json().catch(() => null) : await response.text();
  return { ok: response.ok, status: response.status, body };
}

export async function postJson(path, request) {
  try {
    const response = await fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(request),
    });
    return await answerOf(response);
  } catch (e) {
    return { ok: false, status: 0, body: null };
  }
}

export async function postText(path, text, type) {
  try {
    const response = await fetch(path, { method: 'POST', headers: { 'Content-Type': type }, body: text });
    return await answerOf(response);
  } catch (e) {
    return { ok: false, status: 0, body: null };
  }
}

// The message of an answer that is no calculation's outcome.
export function serverFault(answer) {
  const error = answer.body && typeof answer.body === 'object' ? answer.body.error : null;
  if (error && error.message) return error.message;
  switch (answer.status) {
  case 0: return '无法连接计算服务器。';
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
