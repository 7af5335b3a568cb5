import { tv, type VariantProps } from 'tailwind-variants'

export const cardTheme = tv({
  slots: {
    // A long German word wraps inside a narrow card instead of running past its edge.
    base: 'flex w-full flex-col bg-white p-3 break-words hyphens-auto dark:bg-black',
    header: '',
    body: 'h-full overflow-y-auto',
    footer: 'pt-3',
  },
  variants: {
    elevation: { none: '', low: { base: 'shadow-md' }, high: { base: 'shadow-lg' } },
    corner: { none: '', sm: { base: 'rounded-sm' }, md: { base: 'rounded-md' }, lg: { base: 'rounded-lg' } },
  },
  defaultVariants: { elevation: 'none', corner: 'none' },
})

export type CardVariants = VariantProps<typeof cardTheme>
