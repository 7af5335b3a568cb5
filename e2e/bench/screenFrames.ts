// Reads what e2e/bench/framewatch.c saw on the X server and tells when a page reached the screen.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process'
import { mkdtempSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'

export interface Frame {
  /** ms since the epoch at which the X server reported the change */
  at: number
  /** sampled pixels, six hex digits each */
  pixels: string
}

/** Compiles the watcher once per run of the benchmark. */
export function buildWatcher(): string {
  const out = join(mkdtempSync(join(tmpdir(), 'quendal-framewatch-')), 'framewatch')
  const source = join(dirname(fileURLToPath(import.meta.url)), 'framewatch.c')
  execFileSync('cc', ['-O2', '-o', out, source, '-lX11', '-lXdamage'])
  return out
}

export class FrameWatch {
  readonly frames: Frame[] = []
  private constructor(private readonly child: ChildProcess) {}

  static async start(binary: string): Promise<FrameWatch> {
    const child = spawn(binary, [], { stdio: ['pipe', 'pipe', 'inherit'] })
    const watch = new FrameWatch(child)
    let rest = ''
    await new Promise<void>((ready, fail) => {
      child.once('error', fail)
      child.once('exit', (code) => fail(new Error(`framewatch ended with ${code}`)))
      child.stdout!.on('data', (chunk: Buffer) => {
        const lines = (rest + chunk.toString()).split('\n')
        rest = lines.pop() ?? ''
        for (const line of lines) {
          const space = line.indexOf(' ')
          if (space < 0) continue
          watch.frames.push({ at: Number(line.slice(0, space)), pixels: line.slice(space + 1) })
          // watching from the first frame, the screen as it is
          if (watch.frames.length === 1) ready()
        }
      })
    })
    return watch
  }

  /** Waits until the screen shows `empty` again (the last run's window may still be closing). */
  async blank(empty: Frame, timeoutMs = 10_000): Promise<void> {
    const end = Date.now() + timeoutMs
    while (difference(this.frames[this.frames.length - 1], empty) > 0.001) {
      if (Date.now() > end) throw new Error('the screen did not clear')
      await new Promise((r) => setTimeout(r, 50))
    }
    this.frames.splice(0, this.frames.length - 1)
  }

  /** Waits until a frame satisfies `test`. */
  async until(test: (f: Frame) => boolean, timeoutMs = 30_000): Promise<void> {
    const end = Date.now() + timeoutMs
    while (!this.frames.some(test)) {
      if (Date.now() > end) throw new Error('the screen never showed the page')
      await new Promise((r) => setTimeout(r, 50))
    }
  }

  /** Waits until the screen has not changed for `quietMs` (the page has settled). */
  async settled(quietMs: number, timeoutMs = 30_000): Promise<void> {
    const end = Date.now() + timeoutMs
    while (Date.now() - (this.frames[this.frames.length - 1]?.at ?? 0) < quietMs) {
      if (Date.now() > end) throw new Error('the screen did not settle')
      await new Promise((r) => setTimeout(r, 50))
    }
  }

  async stop(): Promise<Frame[]> {
    this.child.stdin!.end()
    await new Promise((r) => (this.child.exitCode !== null ? r(null) : this.child.once('exit', r)))
    return this.frames
  }
}

/** Share of samples in which two frames differ. */
export function difference(a: Frame, b: Frame): number {
  const n = Math.min(a.pixels.length, b.pixels.length) / 6
  let differ = 0
  for (let i = 0; i < n; i++) {
    if (a.pixels.slice(i * 6, i * 6 + 6) !== b.pixels.slice(i * 6, i * 6 + 6)) differ++
  }
  return n === 0 ? 1 : differ / n
}

/** Share of samples of the colour `rgb` (six hex digits). */
export function share(frame: Frame, rgb: string): number {
  const n = frame.pixels.length / 6
  let hits = 0
  for (let i = 0; i < n; i++) if (frame.pixels.startsWith(rgb, i * 6)) hits++
  return n === 0 ? 0 : hits / n
}

/**
 * When the last frame (the page as it settled) first stood on the screen: the first frame that
 * shows the page (`isPage`) and differs from the last in at most `tolerance` of the samples (a late
 * small change, such as a list entry that arrives after the page, does not count as its arrival).
 */
export function arrival(frames: Frame[], isPage: (f: Frame) => boolean, tolerance = 0.02): Frame {
  const last = frames[frames.length - 1]
  if (!last || !isPage(last)) throw new Error('the last frame does not show the page')
  return frames.find((f) => isPage(f) && difference(f, last) <= tolerance) ?? last
}
