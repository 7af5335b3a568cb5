import { afterEach } from 'vitest'
import { setTransport } from '../shell/core'

afterEach(() => {
  setTransport(null)
})
