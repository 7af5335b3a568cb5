import { spawn } from 'node:child_process'

/**
 * A loop that keeps one CPU busy, for a program limited to that CPU (`cpus` of the app): the
 * program then gets about half of it and draws few frames, as on a slow laptop. Answers the way
 * to end it.
 */
export function busyLoop(cpu: string): () => void {
  const loop = spawn('taskset', ['-c', cpu, 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' })
  return () => {
    loop.kill('SIGKILL')
  }
}
