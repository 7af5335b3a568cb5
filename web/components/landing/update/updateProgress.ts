import type { DownloadEvent } from '@/shell/updater'

export interface DownloadProgress {
  downloaded: number
  total: number
}

/**
 * Percentage in steps of 10, rounded down: a step shows once it is complete, and 100 % only once
 * every byte has come. A total of 0 means the download announced no length.
 */
export function progressPercentage({ downloaded, total }: DownloadProgress): number {
  if (total <= 0) return 0
  // Counting tenths keeps whole byte counts exact: 100 of 1000 is exactly 1, not 0.9999999.
  const step = Math.floor((downloaded * 10) / total) * 10
  // A server that sends more than it announced must not push the bar past its end.
  return Math.min(100, Math.max(0, step))
}

/** Folds one updater notice into the counts; the end notice changes nothing. */
export function applyDownloadEvent(progress: DownloadProgress, event: DownloadEvent): DownloadProgress {
  switch (event.event) {
    case 'Started':
      return { ...progress, total: event.data.contentLength ?? 0 }
    case 'Progress':
      return { ...progress, downloaded: progress.downloaded + event.data.chunkLength }
    case 'Finished':
      return progress
  }
}
