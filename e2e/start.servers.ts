// Local stand-ins for the update host and the crash-report service, on 127.0.0.1 only.
import { execFileSync } from 'node:child_process'
import { createHash, generateKeyPairSync, randomBytes, sign, type KeyObject } from 'node:crypto'
import { readFileSync } from 'node:fs'
import { unzipSync } from 'node:zlib'
import http from 'node:http'
import https from 'node:https'
import type { AddressInfo } from 'node:net'
import { join } from 'node:path'

export interface MinisignKey {
  keyId: Buffer
  secret: KeyObject
  /** The public-key file as minisign writes it. */
  publicKeyFile: string
  /** What the updater is configured with: the public-key file in base64. */
  pubkey: string
}

export function makeMinisignKey(): MinisignKey {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519')
  const keyId = randomBytes(8)
  const raw = publicKey.export({ format: 'der', type: 'spki' }).subarray(-32)
  const publicKeyFile = `untrusted comment: minisign public key ${Buffer.from(keyId).reverse().toString('hex').toUpperCase()}\n`
    + `${Buffer.concat([Buffer.from('Ed'), keyId, raw]).toString('base64')}\n`
  return { keyId, secret: privateKey, publicKeyFile, pubkey: Buffer.from(publicKeyFile).toString('base64') }
}

/** A minisign signature file (prehashed "ED" form, as current minisign writes it). */
export function minisignSignature(key: MinisignKey, data: Buffer, trusted = 'timestamp:0\tfile:quendal'): string {
  const digest = createHash('blake2b512').update(data).digest()
  const signature = sign(null, digest, key.secret)
  const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), key.secret)
  return 'untrusted comment: signature from minisign secret key\n'
    + `${Buffer.concat([Buffer.from('ED'), key.keyId, signature]).toString('base64')}\n`
    + `trusted comment: ${trusted}\n${global.toString('base64')}\n`
}

/** A self-signed certificate for 127.0.0.1, made fresh for the run. */
export function makeCertificate(dir: string): { cert: string; key: string; certPath: string } {
  const certPath = join(dir, 'cert.pem')
  const keyPath = join(dir, 'key.pem')
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
    '-keyout', keyPath, '-out', certPath], { stdio: 'ignore', timeout: 20_000 })
  return { cert: readFileSync(certPath, 'utf8'), key: readFileSync(keyPath, 'utf8'), certPath }
}

export interface Served {
  port: number
  requests: string[]
  close(): Promise<void>
}

/** A route's body; null: never answer; a function: answer once its promise gives the body (a late answer). */
export type Route = Buffer | string | null | (() => Promise<Buffer | string>)

/**
 * Serves fixed files over HTTPS; `routes` maps a path to its body (changes apply at once).
 * Bodies go out in ten pieces `pieceDelayMs` apart, so that a download can be watched.
 */
export function startUpdateServer(tls: { cert: string; key: string }, routes: Map<string, Route>,
  port = 0, pieceDelayMs = 0): Promise<Served> {
  const requests: string[] = []
  const server = https.createServer(tls, async (req, res) => {
    requests.push(req.url ?? '')
    const route = routes.get(new URL(req.url ?? '/', 'https://127.0.0.1').pathname)
    const found = typeof route === 'function' ? await route() : route
    if (found === null) return // a host that accepts and never answers
    if (found === undefined) {
      res.writeHead(404).end()
      return
    }
    const body = Buffer.from(found)
    res.writeHead(200, { 'content-length': body.length })
    const piece = Math.ceil(body.length / 10)
    for (let at = 0; at < body.length; at += piece) {
      res.write(body.subarray(at, at + piece))
      if (pieceDelayMs > 0) await new Promise((r) => setTimeout(r, pieceDelayMs))
    }
    res.end()
  })
  return listen(server, port, requests)
}

export interface EnvelopeItem {
  type: string
  payload: any
}

export interface Receiver extends Served {
  items: EnvelopeItem[]
  dsn: string
  waitFor(test: (item: EnvelopeItem) => boolean, ms?: number): Promise<EnvelopeItem>
}

/** Splits a crash-report envelope into its items; binary items (replays) keep their bytes. */
export function parseEnvelope(body: Buffer): EnvelopeItem[] {
  const items: EnvelopeItem[] = []
  let at = body.indexOf(10) + 1
  while (at > 0 && at < body.length) {
    const end = body.indexOf(10, at)
    const header = JSON.parse(body.subarray(at, end === -1 ? body.length : end).toString())
    const start = end + 1
    const stop = typeof header.length === 'number' ? start + header.length : (body.indexOf(10, start) + 1 || body.length + 1) - 1
    const raw = body.subarray(start, stop)
    let payload: unknown = raw
    try { payload = JSON.parse(raw.toString()) } catch { /* binary */ }
    items.push({ type: header.type, payload })
    at = stop + 1
  }
  return items
}

/**
 * An item as text, to look for what it carries: JSON as written, a replay recording (a JSON
 * header line, then the events, zlib- or gzip-compressed unless the page could not compress) unpacked.
 */
export function itemText(item: EnvelopeItem): string {
  if (!Buffer.isBuffer(item.payload)) return JSON.stringify(item.payload)
  const body = item.payload.subarray(item.payload.indexOf(10) + 1)
  try {
    return unzipSync(body).toString()
  } catch {
    return item.payload.toString()
  }
}

/** Accepts crash-report envelopes the way the service does and keeps their items. */
export async function startCrashReceiver(port = 0): Promise<Receiver> {
  const items: EnvelopeItem[] = []
  const waiters: (() => void)[] = []
  const server = http.createServer((req, res) => {
    const chunks: Buffer[] = []
    req.on('data', (c: Buffer) => chunks.push(c))
    req.on('end', () => {
      res.setHeader('access-control-allow-origin', '*')
      res.setHeader('access-control-allow-headers', '*')
      if (req.method === 'POST') {
        items.push(...parseEnvelope(Buffer.concat(chunks)))
        waiters.splice(0).forEach((w) => w())
      }
      res.writeHead(200, { 'content-type': 'application/json' }).end('{}')
    })
  })
  const served = await listen(server, port, [])
  const waitFor = (test: (item: EnvelopeItem) => boolean, ms = 15_000) =>
    new Promise<EnvelopeItem>((resolve, reject) => {
      const summary = () => items.map((i) => `${i.type}:${i.payload?.exception?.values?.[0]?.value ?? ''}`).join(', ')
      const timer = setTimeout(() => reject(new Error(`no matching crash report arrived; got ${summary()}`)), ms)
      const look = () => {
        const found = items.find(test)
        if (found) {
          clearTimeout(timer)
          resolve(found)
        } else waiters.push(look)
      }
      look()
    })
  return { ...served, items, waitFor, dsn: `http://0123456789abcdef0123456789abcdef@127.0.0.1:${served.port}/1` }
}

function listen(server: http.Server | https.Server, port: number, requests: string[]): Promise<Served> {
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({
        port: (server.address() as AddressInfo).port,
        requests,
        close: () => new Promise((done) => {
          server.closeAllConnections()
          server.close(() => done())
        }),
      })
    })
  })
}
