import { tv, type VariantProps } from 'tailwind-variants'

export const listboxTheme = tv({
  slots: {
    box: 'relative inline-block w-48 rounded-md',
    label: 'sr-only',
    button: 'focus flex w-full max-w-48 items-center justify-between bg-transparent text-left',
    options:
      'absolute z-10 mt-4 max-h-60 w-full overflow-auto rounded-xs border bg-white shadow-lg shadow-black dark:bg-gray-800',
    option: 'focus cursor-pointer px-4 py-2 hover:bg-gray-200 dark:hover:bg-gray-400',
  },
  variants: {
    variant: { filled: '', solid: { box: 'text-white' }, outline: { box: 'border border-gray-300 text-gray-900' }, ghost: { box: 'bg-transparent text-gray-700' } },
    color: { neutral: '', primary: '', accent: '' },
    active: { true: { option: 'ring-4 ring-destructive-500 ring-offset-1' }, false: '' },
    size: {
      sm: { box: 'px-1.5 py-2 text-sm' },
      md: { box: 'px-2 py-2.5' },
      lg: { box: 'px-3 py-3 text-lg' },
      xl: { box: 'px-4 text-xl' },
    },
  },
  compoundVariants: [
    { variant: 'filled', color: 'neutral', class: { box: 'bg-gray-50 text-gray-900 dark:bg-gray-800 dark:text-white', option: 'bg-gray-50 dark:bg-gray-800' } },
    { variant: 'filled', color: 'primary', class: { box: 'bg-primary-100 text-primary-800' } },
    { variant: 'filled', color: 'accent', class: { box: 'bg-accent-100 text-gray-900' } },
  ],
  defaultVariants: { variant: 'filled', color: 'neutral', size: 'md' },
})

export type ListboxVariants = VariantProps<typeof listboxTheme>
